// shell/menu_page.h — which menu page is open. The menus turn the pages; the ticks, the loading
// screen and the network client (which sends a changed setup only off the setup pages) read it.
#pragma once

extern int menu_state;     // the current menu page, -1 when no menu is open

// The pages menu_state takes: the menus (ui/), the ticks and the network client name them here.
enum menu_page {
    MENU_CLOSED = -1,
    MENU_PAGE_MAIN = 0,
    MENU_PAGE_NEW_RACE = 1,
    MENU_PAGE_CHOOSER = 2,
    MENU_PAGE_PLAYBACK = 3,
    MENU_PAGE_SERIES = 4,
    MENU_PAGE_STANDINGS = 5,
    MENU_PAGE_TIME_TRIAL = 6,
    MENU_PAGE_BIKE_SETUP = 7,
    MENU_PAGE_SUSPENSION = 8,
    MENU_PAGE_STABILITY = 9,
    MENU_PAGE_CONTROLS = 10,
    MENU_PAGE_GRAPHICS = 11,
    MENU_PAGE_ADVANCED_GRAPHICS = 12,
    MENU_PAGE_MULTIPLAYER = 13,
    MENU_PAGE_CONSOLE = 16,
    MENU_PAGE_QUIT = 18,
};
