// The preset row of the main window: choosing, adding, replacing and deleting named exact sizes.
#include "texts/texts.h"
#include "ui/main_window.h"
#include "ui/number_field.h"
#include "ui/resize_section.h"
#include "ui/window_texts.h"

#include <QComboBox>

#include <algorithm>

namespace tolvane {
namespace {

// The path's UTF-8 bytes as a std::string, the type the text values are given in: u8string()
// yields char8_t, which does not convert by itself, so the bytes are copied over.
std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

}  // namespace

// The unreadable flag outlives this call: the next _save_presets() reads it to keep the user's
// file aside before writing.
void TolvaneApp::_load_presets() {
    PresetsRead read = read_presets(lang);
    presets = std::move(read.presets);
    presets_file_unreadable_ = read.unreadable;
}

void TolvaneApp::_save_presets() {
    try {
        // The user's file could not be read, and the built-in presets stood in for it: it is
        // kept beside before the first write replaces it, and the user is told once where.
        if (presets_file_unreadable_) {
            // When this throws, the flag stays set and the write below is skipped: the unread file
            // is not overwritten, and the next save tries again to keep it.
            const std::filesystem::path kept = keep_presets_file();
            presets_file_unreadable_ = false;
            dialogs_.info(root, tq("info"), tq("presets_kept", {{"path", utf8_path(kept)}}));
        }
        save_presets(presets);
    } catch (const std::exception& e) {
        // The change stays in `presets` although the file lacks it; the next successful save
        // writes it too.
        dialogs_.error(root, tq("err"), tq("preset_save_error", {{"e", e.what()}}));
    }
}

// Entry i of the list is _preset_names_order[i], which is how the other methods turn an index back
// into a name. A change to `presets` must be followed by this call, or an index could lead to a
// name that is gone. An empty or unknown select_name gives index -1, nothing selected.
void TolvaneApp::_refresh_preset_combo(const std::string& select_name) {
    _preset_names_order = preset_display_order(presets);
    preset_combo->clear();
    for (const std::string& name : _preset_names_order) {
        preset_combo->addItem(QString::fromStdString(preset_label(name, *presets.find(name))));
    }
    const auto at = std::find(_preset_names_order.begin(), _preset_names_order.end(), select_name);
    const bool selected = !select_name.empty() && at != _preset_names_order.end();
    preset_combo->setCurrentIndex(selected ? int(at - _preset_names_order.begin()) : -1);
}

void TolvaneApp::_apply_preset() {
    const int index = preset_combo->currentIndex();
    if (index < 0 || index >= int(_preset_names_order.size()))
        return;
    const PresetSize size = *presets.find(_preset_names_order[size_t(index)]);
    resize_->exact_width->set_text_value(QString::number(size.width));
    resize_->exact_height->set_text_value(QString::number(size.height));
    set_mode("pad");
}

void TolvaneApp::_add_preset() {
    const std::optional<QString> answer =
        dialogs_.ask_text(root, tq("new_preset_title"), tq("new_preset_prompt"));
    if (!answer || answer->isEmpty())
        return;
    // " A4 " is stored as "A4"; an answer of blanks alone passes the check above and is stopped by
    // the one below.
    const std::string name = answer->trimmed().toStdString();
    if (name.empty())
        return;
    if (presets.contains(name) &&
        !dialogs_.ask_yes_no(root, tq("confirm"), tq("preset_replace", {{"name", name}}))) {
        return;
    }
    PresetSize size;
    try {
        size = {settings.exact_width(), settings.exact_height()};
    } catch (const std::invalid_argument&) {
        return;  // a size field holds no number: nothing is stored
    }
    presets.insert_or_assign(name, size);
    _save_presets();
    _refresh_preset_combo(name);
}

void TolvaneApp::_delete_preset() {
    const int index = preset_combo->currentIndex();
    if (index < 0 || index >= int(_preset_names_order.size())) {
        dialogs_.info(root, tq("info"), tq("preset_select_first"));
        return;
    }
    const std::string name = _preset_names_order[size_t(index)];
    if (!dialogs_.ask_yes_no(root, tq("confirm"), tq("preset_delete_confirm", {{"name", name}}))) {
        return;
    }
    presets.erase(name);
    _save_presets();
    // No name is passed, so nothing is selected afterwards and a second click on delete does not
    // hit a neighbour.
    _refresh_preset_combo();
}

}  // namespace tolvane
