#pragma once
// The client side of the layer-shell and xdg-activation protocols, as
// wayland-scanner makes it at build time. Its generated header names a parameter `namespace`, which
// C++ must not read as the keyword.

#include <wayland-client.h>

#define namespace name_space
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "xdg-activation-v1-client-protocol.h"
