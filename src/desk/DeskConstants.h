#pragma once

namespace tav::desk {

// The instance lock's name and the window class a second start looks for.
inline constexpr const char* kInstanceLockName = "N@MFTKCU7LC@U";
inline constexpr const char* kRunningDeskClass = "TwPosMain";

// Messages of the main window (delivered as direct calls or queued calls of its handlers).
inline constexpr int kMsgOrderWindowClosed = 0x07EC;   // OrderWindowClosed
inline constexpr int kMsgShowTutorial = 0x07ED;        // ShowTutorialOnce
inline constexpr int kMsgGraveNetworkError = 0x07EE;   // GraveNetworkError
inline constexpr int kMsgFloatingShown = 0x07F2;       // OnFloatingWinActivated
inline constexpr int kMsgFloatingDoubleClick = 0x07F3; // OnSetActiveWindow

} // namespace tav::desk
