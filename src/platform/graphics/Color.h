// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A colour is a value the models hold and observe, like a point; it lives with them in core.
// Kept until the includes that name it here are rewritten.
#include "platform/core/Color.h"
