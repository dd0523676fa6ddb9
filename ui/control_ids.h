// Control identifiers of the main window, with the names people and tests know them by. The
// test driver shares this table, so a test can say "Edit1" instead of a number.
#pragma once

enum ControlId : int {
  kNoControl = 0,
  kTopBar = 100,
  kLabel5,       // status caption
  kLabel8,       // family label
  kPageControl1,
  kTabSheet1,    // help
  kTabSheet2,    // settings
  kTabSheet3,    // status
  kMemo1,
  kPanel5,       // unlock bar
  kSpeedButton4,
  kEdit4,
  kSettingsGroup,
  kLabel1,
  kEdit1,        // SQL server name
  kRadioButton1, // server kind
  kRadioButton2, // data-source kind
  kLabel10,
  kCheckBox1,    // use the default account
  kLabel2,
  kEdit2,        // account
  kLabel3,
  kEdit3,        // password
  kLabel9,
  kComboBox1,    // machine number
  kRadioGroup1,  // link mode
  kRadioGroup1Item0,
  kRadioGroup1Item1,
  kSpeedButton1, // connect and save
  kLabel6,
  kSpeedButton5, // folder chooser
  kEdit5,        // export folder
  kPanel7,       // settings lock
  kWaitingGroup,
  kListBox1,     // waiting list
  kLabel7,       // last check
  kPanel4,       // lower panel of the status page
  kSpeedButton3, // start / pause
  kSpeedButton2, // clear all
  kLabel4,
  kSpeedButton6, // show the lower panel again

  // The export folder chooser, TSelect_DIR.
  kDirSpeedButton1 = 300,  // "確定"
  kDirBitBtn1,             // leave without choosing
  kDriveComboBox1,
  kDirLabel1,              // the path label
  kDirectoryListBox1,
};

struct ControlName {
  int id;
  const char* name;
};

inline constexpr ControlName kControlNames[] = {
    {kTopBar, "TopBar"},         {kLabel5, "Label5"},
    {kLabel8, "Label8"},         {kPageControl1, "PageControl1"},
    {kTabSheet1, "TabSheet1"},   {kTabSheet2, "TabSheet2"},
    {kTabSheet3, "TabSheet3"},   {kMemo1, "Memo1"},
    {kPanel5, "Panel5"},         {kSpeedButton4, "SpeedButton4"},
    {kEdit4, "Edit4"},           {kSettingsGroup, "SettingsGroup"},
    {kLabel1, "Label1"},         {kEdit1, "Edit1"},
    {kRadioButton1, "RadioButton1"}, {kRadioButton2, "RadioButton2"},
    {kLabel10, "Label10"},       {kCheckBox1, "CheckBox1"},
    {kLabel2, "Label2"},         {kEdit2, "Edit2"},
    {kLabel3, "Label3"},         {kEdit3, "Edit3"},
    {kLabel9, "Label9"},         {kComboBox1, "ComboBox1"},
    {kRadioGroup1, "RadioGroup1"}, {kRadioGroup1Item0, "RadioGroup1.0"},
    {kRadioGroup1Item1, "RadioGroup1.1"}, {kSpeedButton1, "SpeedButton1"},
    {kLabel6, "Label6"},         {kSpeedButton5, "SpeedButton5"},
    {kEdit5, "Edit5"},           {kPanel7, "Panel7"},
    {kWaitingGroup, "WaitingGroup"}, {kListBox1, "ListBox1"},
    {kLabel7, "Label7"},         {kPanel4, "Panel4"},
    {kSpeedButton3, "SpeedButton3"}, {kSpeedButton2, "SpeedButton2"},
    {kLabel4, "Label4"},         {kSpeedButton6, "SpeedButton6"},
    {kDirSpeedButton1, "DIR.SpeedButton1"}, {kDirBitBtn1, "DIR.BitBtn1"},
    {kDriveComboBox1, "DriveComboBox1"}, {kDirLabel1, "DIR.Label1"},
    {kDirectoryListBox1, "DirectoryListBox1"},
};
