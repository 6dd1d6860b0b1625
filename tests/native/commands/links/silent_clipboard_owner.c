// A program that takes the X display's clipboard and then never answers a
// request for it, as a stalled sender does. It prints "ready" once it owns
// the clipboard and then reads no event until it is killed.
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  XSync(display, False);
  if (XGetSelectionOwner(display, clipboard) != window) return 2;
  printf("ready\n");
  fflush(stdout);
  for (;;) pause();
}
