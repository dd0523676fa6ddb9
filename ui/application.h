// Program-wide facts of the window layer: the application title that every box carries, and
// the main window that boxes belong to.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

struct Application {
  std::string title;
  HWND mainWindow = nullptr;
};

Application& App();

// The error box: message with the '.' rule, application title, stop icon, one OK button.
void ShowErrorBox(const std::exception& error);
// True while an error box is open (its modal loop goes on dispatching window events).
bool ErrorBoxOpen();

// The plain dialog for the bridge's own messages: text unchanged, no icon, one OK button.
void ShowMessageDialog(const std::string& text);
