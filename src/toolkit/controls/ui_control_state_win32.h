#pragma once

// The state bits of the controls that answer the mouse with images of their
// own (the button family and the edit): GetState() of each.
inline constexpr int kUiStateFocused = 0x01;
inline constexpr int kUiStateSelected = 0x02;
inline constexpr int kUiStateDisabled = 0x04;
inline constexpr int kUiStateHot = 0x08;
inline constexpr int kUiStatePushed = 0x10;
inline constexpr int kUiStateCaptured = 0x40;
