#pragma once
// A picture for every user id, standing in for the social network's profile pictures: a 5 × 5
// mirrored pattern in a colour, all drawn from a hash of the id, on a light background.

#include <string_view>

#include "platform/image/picture.h"

platform::Picture Identicon(std::string_view id, int size);
