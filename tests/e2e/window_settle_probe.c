/* Times a window's start as the user sees it: starts a program, waits for its top-level window
 * to be mapped, then reads the window's pixels back from the X server until they have not
 * changed for a while. Every program is measured the same way, so the figures of a bare page
 * and Halvion compare.
 *
 *   halvion-bench-window-settle <quiet ms> <program> [arguments...]
 *
 * Writes one line to standard output, milliseconds from the program's start:
 *   mapped <ms> first_change <ms> last_change <ms> changes <n>
 * where first_change is the first frame that differs from the window as mapped and last_change
 * the last frame that differed from the one before, once the window has kept still for <quiet
 * ms> (or "timeout" after twenty seconds). Then ends the program. The program's environment is
 * this probe's. With HALVION_SETTLE_EVERY_CHANGE set, each change's time goes to standard error.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long window_pid(Display* display, Window window) {
  static Atom pid_atom = None;
  if (pid_atom == None) pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1 && format == 32) {
    pid = (long)*(unsigned long*)data;
  }
  if (data) XFree(data);
  return pid;
}

static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: halvion-bench-window-settle <quiet ms> <program> [arguments...]\n");
    return 2;
  }
  const double quiet = atof(argv[1]);
  Display* display = XOpenDisplay(NULL);
  if (!display || !XShmQueryExtension(display)) {
    fprintf(stderr, "halvion-bench-window-settle: no display with MIT-SHM\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double started = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }

  /* The program's top-level window: the first one mapped that carries its process id. */
  Window window = None;
  double mapped = 0;
  while (window == None && now_ms() - started < 20000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && !event.xmap.override_redirect &&
          window_pid(display, event.xmap.window) == child) {
        window = event.xmap.window;
        mapped = now_ms();
      }
    }
    if (window == None) usleep(500);
  }
  int status = 0;
  if (window == None) {
    printf("timeout\n");
  } else {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    XShmSegmentInfo shm;
    XImage* image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, NULL,
                                    &shm, attributes.width, attributes.height);
    const size_t bytes = (size_t)image->bytes_per_line * image->height;
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, NULL);
    unsigned char* before = malloc(bytes);
    XShmGetImage(display, window, image, 0, 0, AllPlanes);
    memcpy(before, image->data, bytes);
    double first_change = 0, last_change = 0;
    int changes = 0;
    for (double at = now_ms(); at - started < 20000; at = now_ms()) {
      if (!XShmGetImage(display, window, image, 0, 0, AllPlanes)) break;
      if (memcmp(before, image->data, bytes) != 0) {
        memcpy(before, image->data, bytes);
        if (!changes) first_change = at;
        last_change = at;
        if (getenv("HALVION_SETTLE_EVERY_CHANGE")) fprintf(stderr, "change %.1f\n", at - started);
        changes += 1;
      } else if (changes && at - last_change >= quiet) {
        break;
      }
      usleep(1000);
    }
    if (changes && now_ms() - last_change >= quiet) {
      printf("mapped %.1f first_change %.1f last_change %.1f changes %d\n", mapped - started,
             first_change - started, last_change - started, changes);
    } else {
      printf("timeout\n");
    }
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    free(before);
  }
  fflush(stdout);
  kill(child, SIGTERM);
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  return window == None ? 1 : 0;
}
