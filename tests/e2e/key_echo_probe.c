/* Times a key's echo as the user sees it: the key is sent through XTest, as a keyboard would
 * send it, and the window's pixels are read back from the X server until they differ from what
 * they were before the key. Every window is measured the same way, so the figures of a bare
 * page, xterm and Halvion compare.
 *
 *   halvion-bench-key-echo <window id>
 *
 * Raises the window first (several windows may share the display, and only the top one's pixels
 * can be read). Then reads one key name (an X keysym name: "a", "BackSpace") per line of
 * standard input, gives the window the input focus, sends the key and writes one line per key: the microseconds from the
 * key's press to the first changed frame, or "timeout" after two seconds without a change.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <time.h>

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

struct Frame {
  XImage* image;
  XShmSegmentInfo shm;
  size_t bytes;
};

static int frame_open(Display* display, Window window, struct Frame* frame) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  frame->image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, NULL,
                                 &frame->shm, attributes.width, attributes.height);
  if (!frame->image) return 0;
  frame->bytes = (size_t)frame->image->bytes_per_line * frame->image->height;
  frame->shm.shmid = shmget(IPC_PRIVATE, frame->bytes, IPC_CREAT | 0600);
  if (frame->shm.shmid < 0) return 0;
  frame->shm.shmaddr = frame->image->data = shmat(frame->shm.shmid, NULL, 0);
  frame->shm.readOnly = False;
  if (!XShmAttach(display, &frame->shm)) return 0;
  XSync(display, False);
  /* Marked for removal now, so no segment outlives the probe whatever ends it. */
  shmctl(frame->shm.shmid, IPC_RMID, NULL);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: halvion-bench-key-echo <window id>\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "halvion-bench-key-echo: cannot open the display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor) ||
      !XShmQueryExtension(display)) {
    fprintf(stderr, "halvion-bench-key-echo: the X server lacks XTest or MIT-SHM\n");
    return 1;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  XRaiseWindow(display, window);
  XSync(display, False);
  struct Frame frame;
  if (!frame_open(display, window, &frame)) {
    fprintf(stderr, "halvion-bench-key-echo: cannot read the window's pixels\n");
    return 1;
  }
  unsigned char* before = malloc(frame.bytes);
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    line[strcspn(line, "\r\n")] = '\0';
    const KeySym symbol = XStringToKeysym(line);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (!code) {
      printf("unknown key %s\n", line);
      fflush(stdout);
      continue;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XShmGetImage(display, window, frame.image, 0, 0, AllPlanes);
    memcpy(before, frame.image->data, frame.bytes);
    const double sent = now_us();
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
    double changed = -1;
    while (now_us() - sent < 2e6) {
      XShmGetImage(display, window, frame.image, 0, 0, AllPlanes);
      if (memcmp(before, frame.image->data, frame.bytes) != 0) {
        changed = now_us();
        break;
      }
    }
    if (changed < 0) {
      printf("timeout\n");
    } else {
      printf("%.0f\n", changed - sent);
    }
    fflush(stdout);
  }
  XShmDetach(display, &frame.shm);
  shmdt(frame.shm.shmaddr);
  free(before);
  XCloseDisplay(display);
  return 0;
}
