// ui/menu_net_console.h — what the menus need of online racing (racing/net_menu.h).
#pragma once

#include "racing/net_menu.h"   // the network client as the Multiplayer page sees it
