#pragma once
#include "core/formats/reader.h"
