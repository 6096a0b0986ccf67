/* Starts a program and tells how long it took from exec to its first
 * top-level window being mapped, as the X server reports it.
 *
 *   bench-mapwatch PROGRAM [ARGS...]
 *
 * Prints "pid N" once the program runs, then "mapped_ms T" (or
 * "mapped_ms none" when it exited or mapped nothing within 30 s), and stays
 * until the program has ended, so its exit status is collected. */

#define _POSIX_C_SOURCE 200809L

#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* A top-level window: a child of the root, not a menu or tooltip. */
static int TopLevelMapped(Display *dpy, Window root)
{
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect)
            return 1;
    }
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "bench-mapwatch: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = NowMs();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[1], argv + 1);
        perror("bench-mapwatch: exec");
        _exit(127);
    }
    printf("pid %d\n", (int)child);
    fflush(stdout);

    int status = 0;
    int exited = 0;
    double mapped = -1;
    while (NowMs() - start < 30000) {
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 50);
        if (TopLevelMapped(dpy, root)) {
            mapped = NowMs() - start;
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = 1;
            break;
        }
    }
    if (mapped >= 0)
        printf("mapped_ms %.1f\n", mapped);
    else
        printf("mapped_ms none\n");
    fflush(stdout);
    XCloseDisplay(dpy);

    if (!exited)
        waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
