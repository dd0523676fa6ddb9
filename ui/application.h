// Program-wide facts of the window layer: the application title that every box carries, the
// main window that boxes belong to, and the error box at the edge of every event.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

struct Application {
  std::string title;
  HWND mainWindow = nullptr;
  // Where each box's text, and its answer, are written down (the daily log), once there is one.
  std::function<void(const std::string&)> logEvent;
};

Application& App();

// The error box: message with the '.' rule, application title, stop icon, one OK button.
// `topic` names what a box that needs no answer is about (an outage, the export folder), for
// CloseBoxesAbout; "" for a box only a person closes.
void ShowErrorBox(const std::string& message, const std::string& topic = "");
// True while an error box is open (its modal loop goes on dispatching window events).
bool ErrorBoxOpen();

// What the error box says of an error that carries no message of its own.
inline constexpr const char* kUnknownErrorMessage = "Unexpected error";

// The one place where errors stop: runs `action`, and an error of any kind escaping it ends
// there and is shown in the error box, so no event can bring the program down. True when the
// action ran to its end.
template <typename Action>
bool ReportErrors(Action&& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ShowErrorBox(error.what());
  } catch (...) {
    ShowErrorBox(kUnknownErrorMessage);
  }
  return false;
}

// The plain dialog for the bridge's own messages: text unchanged, no icon, one OK button.
void ShowMessageDialog(const std::string& text, const std::string& topic = "");

// What the open boxes about `topic` said is over: each closes as if its OK were pressed, and the
// log says why. How many were open.
int CloseBoxesAbout(const std::string& topic, const std::string& why);
