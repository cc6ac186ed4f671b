#pragma once

#include "texts/texts.h"

#include <QString>

#include <string_view>

namespace tolvane {

// A text of the current language, with its placeholders filled, as the controls take it.
inline QString tq(std::string_view key, const TextValues& values = {}) {
    return QString::fromStdString(t(key, values));
}

}  // namespace tolvane
