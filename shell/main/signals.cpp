// Ending signals taken as a quit request. Handlers restart interrupted calls: a read or a wait
// cut short by the signal must not be taken for a failure. A write to a closed pipe (the video
// capture read by a program that stopped reading) fails with EPIPE and says so where it is made.
#include "shell/main/signals.h"
#include "shell/globals.h"
#include <csignal>

static volatile std::sig_atomic_t g_ending;

static const int k_ending[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

static void on_ending_signal(int number)
{
    if (!g_ending) g_ending = number;
    quit_flag = 1;
}

void signals_install(void)
{
    g_ending = 0;
    struct sigaction action = {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : k_ending) sigaction(number, &action, nullptr);
}

int signal_ending(void) { return g_ending; }

const char *signal_ending_name(int number)
{
    switch (number) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGPIPE: return "SIGPIPE";
    case SIGTERM: return "SIGTERM";
    }
    return "a signal";
}
