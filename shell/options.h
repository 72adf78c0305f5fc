// shell/options.h — the command line: "--name value" or "--name=value" options that override
// "@config", "--" to end them, and one bare argument naming a demo to play.
#pragma once
#include "shell/globals.h"   // shell_options, render_options
#include <cstdio>

struct arg_cursor {
    int          left;     // arguments not yet taken
    char *const *next;
    int          ended;    // "--" was seen
};

// 1 when the argument at the cursor is that option (then consumed); for a value option *value
// points into the argument vector, or is null when the option was the last argument.
int arg_match(arg_cursor *cursor, const char *name, const char **value);

// Every option with its value and a line saying what it does ("--help").
void options_help_print(FILE *out);
// Whether "--help" or "-h" comes before any "--": start-up prints the options and ends at once.
int  options_help_asked(int argc, char *const *argv);

// Parses argv[1..argc-1] into o, the render options r and the settings the options override.
// Start-up has derived r from "@config" already, so an option wins. Returns -1 when start-up
// goes on, otherwise the exit code: 1 after an error (its message on standard error), 0 after
// "--open-home" (*open_home set; the folder is not opened here) or after "--help" printed the
// options on standard output.
int options_parse(int argc, char *const *argv, shell_options *o, render_options *r, int *open_home);

// Start-up's call: g_options and g_render. 0 goes on, 1 after a bad option, 2 after the home
// folder was opened for "--open-home" or the options printed for "--help" (the program then
// ends with 0).
int parse_options(int argc, char **argv);
