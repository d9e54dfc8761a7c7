#pragma once

class QWidget;

// When a window closes, the window below it takes the keyboard back: the modal window in front,
// or else the main window, is activated by the program itself (not every window manager gives
// the focus back to the window under a closed one) and its field gets the focus. Main thread
// only.
namespace kalvo {

// Installed once on the application, after it exists.
void LigarFocoDeVolta();

// The window that gets the keyboard back now, nullptr when there is none; its field is the one
// its slot "FocarCampoDeVolta" focuses, else the child that had the focus last.
QWidget* JanelaDeVolta();
void DevolverFoco();

} // namespace kalvo
