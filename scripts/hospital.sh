# A small hospital for the demo and the soak run: an SQLite MedicineBAG2 database fed by
# tools/hospital_simulator.py, its ODBC data source tavoDSN, the program installed under a
# family's name with an export folder, and the first-install steps a user takes to start the
# bridge. Sourced after lib.sh, never run.

# MakeHospital FOLDER FAMILY: fills FOLDER (made afresh) and sets exe, hospital (the simulator's
# command line) and the ODBC variables for the program.
MakeHospital() {
  local folder=$1 family=$2
  rm -rf "$folder"
  mkdir -p "$folder/program" "$folder/exchange" "$folder/odbc"
  exe="$folder/program/KORVAvs$family.exe"
  cp "$ROOT/build/win/KORVAvsJVM.exe" "$exe"
  hospital="python3 $ROOT/tools/hospital_simulator.py $folder/hospital.db"

  # The data source tavoDSN, as the pharmacy's IT would set it up in the ODBC administrator.
  cat > "$folder/odbc/odbcinst.ini" <<INI
[SQLite3]
Driver=/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so
INI
  cat > "$folder/odbc/odbc.ini" <<INI
[tavoDSN]
Driver=SQLite3
Database=$folder/hospital.db
Timeout=10000
INI
  export ODBCSYSINI="$folder/odbc" ODBCINSTINI=odbcinst.ini ODBCINI="$folder/odbc/odbc.ini"
  # The export folder is set; the connection is left for the first start, as on a new console.
  printf '[KORVAvsJVM]\r\nexportDIR=Z:%s\r\n' "$(printf %s "$folder/exchange" | tr / '\\')" \
    > "$folder/program/APinfo.ini"
  $hospital --init
}

Drive() { wine "$ROOT/build/win/korva-driver.exe" "$@" </dev/null; }
ControlText() { Drive text Tmain_BAG "$1" | iconv -f CP950 -t UTF-8; }

# StartBridge: starts $exe and takes a first-time user's steps through the test driver: "啟用"
# with no server opens the settings, then a server name, "tavoDSN", and "啟用" again.
StartBridge() {
  # All of its output closed: a program left running must not hold a pipe of the caller's open.
  (cd "$(dirname "$exe")" && exec wine "$exe") </dev/null >/dev/null 2>&1 &
  Drive wait Tmain_BAG 30000 >/dev/null
  echo "$(basename "$exe") is up: $(ControlText Label5)"
  Drive page Tmain_BAG 2
  Drive click Tmain_BAG SpeedButton3
  sleep 1
  echo "pressed 啟用 → $(ControlText Label5)"
  Drive settext Tmain_BAG Edit1 HOSPITAL
  Drive click Tmain_BAG RadioButton2
  echo "server HOSPITAL, data source tavoDSN; pressing 啟用 again"
  Drive page Tmain_BAG 2
  Drive click Tmain_BAG SpeedButton3
  local i
  for i in $(seq 1 50); do
    case "$(ControlText Label5)" in 執行狀態*) echo "$(ControlText Label5)"; return 0 ;; esac
    sleep 0.2
  done
  echo "the bridge did not start: $(ControlText Label5)" >&2
  return 1
}
