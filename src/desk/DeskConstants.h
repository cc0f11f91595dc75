#pragma once

namespace tav::desk {

// The instance lock's name and the window class a second start looks for.
inline constexpr const char* kInstanceLockName = "N@MFTKCU7LC@U";
inline constexpr const char* kRunningDeskClass = "TwPosMain";

// Messages inside the desk and between the desk and the floating button.
inline constexpr int kMsgOrderListChanged = 0x07EC;
inline constexpr int kMsgOrderDetailClosed = 0x07ED;
inline constexpr int kMsgUnexpectedError = 0x07EE;
inline constexpr int kMsgFloatingShown = 0x07F2;
inline constexpr int kMsgFloatingDoubleClick = 0x07F3;

} // namespace tav::desk
