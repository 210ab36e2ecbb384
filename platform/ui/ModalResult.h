#pragma once
// Modal results: the answer a dialog or message box ends with. Plain constants, any thread.
// Dialogs may also end with the system's own values (500, 600, -1, -3, -4 ...): any int is
// a valid result, and 0 means "no result yet" (the dialog stays open).

namespace platform::ui {

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

} // namespace platform::ui
