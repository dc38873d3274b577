// The menu file reaching up into the panel.
#include "panel/user_form.h"
