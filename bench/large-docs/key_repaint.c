// Times key presses from outside a window: each line "KEYSYM" on standard input presses and
// releases that key through the X server's test extension, as a keyboard would, and prints the
// milliseconds until the X server next reports damage to the window (its next repaint on the
// screen), or "-1" when none came within the timeout. "focus" gives the window the keyboard.
//
//   key_repaint WINDOW_ID [TIMEOUT_MS]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Drops the damage reported so far, so that only repaints after this moment count.
static void drain(Display *dpy, Damage damage) {
  XSync(dpy, False);
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
  XDamageSubtract(dpy, damage, None, None);
  XSync(dpy, False);
  while (XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
  }
}

static int wait_damage(Display *dpy, Damage damage, int event_base, double deadline) {
  for (;;) {
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == event_base + XDamageNotify) {
        XDamageSubtract(dpy, damage, None, None);
        return 1;
      }
    }
    double left = deadline - now_ms();
    if (left <= 0) return 0;
    struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, (int)left + 1);
  }
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s WINDOW_ID [TIMEOUT_MS]\n", argv[0]);
    return 2;
  }
  Window window = (Window)strtoul(argv[1], NULL, 0);
  double timeout = argc > 2 ? atof(argv[2]) : 60000;
  Display *dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  int event_base, error_base, test_event, test_error, major, minor;
  if (!XDamageQueryExtension(dpy, &event_base, &error_base) ||
      !XTestQueryExtension(dpy, &test_event, &test_error, &major, &minor)) {
    fprintf(stderr, "the X server lacks the damage or the test extension\n");
    return 1;
  }
  Damage damage = XDamageCreate(dpy, window, XDamageReportNonEmpty);
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("ready\n");
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = 0;
    if (!line[0]) continue;
    if (strcmp(line, "focus") == 0) {
      XRaiseWindow(dpy, window);
      XSetInputFocus(dpy, window, RevertToParent, CurrentTime);
      XSync(dpy, False);
      printf("ok\n");
      continue;
    }
    KeySym sym = XStringToKeysym(line);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (!code) {
      printf("error unknown key %s\n", line);
      continue;
    }
    drain(dpy, damage);
    double start = now_ms();
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
    int seen = wait_damage(dpy, damage, event_base, start + timeout);
    printf("%.2f\n", seen ? now_ms() - start : -1.0);
  }
  XDamageDestroy(dpy, damage);
  XCloseDisplay(dpy);
  return 0;
}
