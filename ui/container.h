// Plain container windows for the main window's panels, pages and groups. They hand their
// children's notifications and colour queries up to their parent, so the main window alone
// handles every control wherever it sits.
#pragma once

// "TPanel": a filled area that paints its text centred; "TGroupBox": an etched frame with its
// text as a caption at the top left.
inline constexpr const char* kPanelClass = "TPanel";
inline constexpr const char* kGroupBoxClass = "TGroupBox";

void RegisterContainerClasses();
