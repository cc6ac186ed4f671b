/*
 * Works the main window as a user would and checks what it shows, what it stores and which files
 * its runs write. Tests open a window through the fixture, reach the controls by their keys in
 * a.w, and then compare the settings, the status line, the settings file or the message boxes
 * collected in dialogs. A run goes on in the background and reports through the event loop, so a
 * test starts it, waits for the summary box and only then looks at texts and outputs. The
 * fixture's root owns the window: after root.reset() the reference from open() must not be used.
 */
#include "../storage/hostile_settings.h"
#include "core/formats.h"
#include "run_reports.h"
#include "texts/size_texts.h"
#include "texts/texts.h"
#include "ui/destination_section.h"
#include "ui/folder_field.h"
#include "ui/format_section.h"
#include "ui/mnemonics.h"
#include "ui/naming_section.h"
#include "ui/number_field.h"
#include "ui/resize_section.h"
#include "ui/run_bar.h"
#include "ui/source_section.h"
#include "window_fixture.h"

#include <vips/vips8>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <set>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Gives a control's text as the user reads it, so it can be compared with the plain texts. Group
// boxes and buttons treat "&" as a shortcut mark and need it undone; labels are taken as they are.
// Any other kind of widget gives an empty string.
QString text_of(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title().replace("&&", "&");
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return shown_text(button->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    return {};
}

using WindowStartUp = WindowTest;

TEST_F(WindowStartUp, TakesTheStoredLanguageAndColour) {
    // The key "other" is unknown to the window. The file is written again at start, and the last
    // check of this test shows that the key is gone by then.
    store_settings(R"({"lang": "fr", "bg_color": "#000000", "other": 1})");
    TolvaneApp& a = open();
    EXPECT_EQ(a.lang, "fr");
    EXPECT_EQ(text_of(a.w.at("btn")), "LANCER LE TRAITEMENT");
    EXPECT_EQ(a.settings.bg_color(), "#000000");
    EXPECT_EQ(a.bg_preview->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(settings_file(), R"({"lang": "fr", "bg_color": "#000000"})");
}

TEST_F(WindowStartUp, DetectsTheLanguageWhenNoneIsStored) {
    // LC_ALL outranks the other locale variables, so the language set on the test machine cannot
    // decide. It must be set before open(), since detection happens as the window starts.
    const ScopedEnv french("LC_ALL", std::string("fr_CA.UTF-8"));
    TolvaneApp& a = open();
    EXPECT_EQ(a.lang, "fr");
    EXPECT_EQ(a.root->windowTitle(), "Tolvane");
    // The detected language is stored at once, next to the default colour. Of "fr_CA" only the
    // language part is kept.
    EXPECT_EQ(settings_file(), R"({"lang": "fr", "bg_color": "#FFFFFF"})");
}

TEST_F(WindowStartUp, SizeAndMinimumSize) {
    TolvaneApp& a = open();
    EXPECT_EQ(a.root->size(), QSize(720, 800));
    EXPECT_EQ(a.root->minimumSize(), QSize(680, 720));
    // Everything fits at the minimum size: no control is squeezed below its own height.
    const QSize needed = a.root->layout()->minimumSize();
    EXPECT_LE(needed.width(), 680);
    EXPECT_LE(needed.height(), 720);
    a.root->show();
    // Far below the minimum on purpose: the window has to stop at 680 by 720.
    a.root->resize(100, 100);
    EXPECT_GE(a.root->width(), 680);
    EXPECT_GE(a.root->height(), 720);
}

TEST_F(WindowStartUp, StartsWithTheDefaultsWhateverStandsInTheSettingsFilesPlaces) {
    // Rebuilds the settings folder and lets `make` fill the place of each settings file, given its
    // path and its valid content. The old window goes first, so that nothing it writes on closing
    // lands in the new folder, and wiping the folder keeps one entry's leftovers from reaching the
    // next.
    const auto put = [&](auto make) {
        root.reset();
        fs::remove_all(settings_folder);
        fs::create_directories(settings_folder);
        for (const auto& sample : settings_file_samples())
            make(settings_folder / sample.name, sample.valid);
    };
    // The samples as they are, to tell their values from the defaults.
    put([](const fs::path& path, const std::string& valid) { write_file(path, valid); });
    {
        // The control pass: with valid files each of these values differs from its default.
        // Without it the loop below could pass simply because the samples held nothing but
        // defaults.
        TolvaneApp& a = open();
        ASSERT_EQ(a.lang, "fr");
        ASSERT_EQ(a.settings.bg_color(), "#000000");
        ASSERT_TRUE(a.presets.contains("Mine"));
        ASSERT_TRUE(a.recent_sources()->button()->isEnabled());
        ASSERT_TRUE(static_cast<QAbstractButton*>(a.w.at("b_more"))->isChecked());
    }
    // Each entry stands in the place of all the settings files at once, and the window must still
    // open with every checked value at its default.
    for (const auto& entry : hostile_entries()) {
        put(entry.make);
        TolvaneApp& a = open();
        EXPECT_EQ(a.lang, "en") << entry.what;
        EXPECT_EQ(a.settings.bg_color(), "#FFFFFF") << entry.what;
        EXPECT_EQ(a.presets, DEFAULT_PRESETS.at("en")) << entry.what;
        EXPECT_FALSE(a.recent_sources()->button()->isEnabled()) << entry.what;
        EXPECT_FALSE(static_cast<QAbstractButton*>(a.w.at("b_more"))->isChecked()) << entry.what;
        EXPECT_EQ(a.root->size(), QSize(720, 800)) << entry.what;
        // The settings the window writes as it starts replace what stood there, not what it led
        // to; only a folder stays in the way.
        if (!fs::is_directory(settings_folder / "config.json")) {
            // symlink_status does not follow links, so a link left in place fails here even when
            // it leads to a regular file. The start must have put a real file there.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings_folder / "config.json")))
                << entry.what;
            EXPECT_EQ(settings_file(), R"({"lang": "en", "bg_color": "#FFFFFF"})") << entry.what;
        }
    }
}

// Ties the keys of a.w to the members of the sections. Other tests cast what a key gives straight
// to a widget type, so a key that moved to another control would mislead them.
TEST_F(WindowStartUp, TheControlKeysNameTheSectionsOwnControlsEachOnce) {
    TolvaneApp& a = open();
    const SourceSection& source = a.source();
    const DestinationSection& destination = a.destination();
    const ResizeSection& resize = a.resize_section();
    const FormatSection& format = a.format_section();
    const NamingSection& naming = a.naming();
    const RunBar& bar = a.run_bar();
    // The keys f1 to f5 stand for the sections themselves, the others for controls inside them. A
    // control added to a section with a key of its own belongs in this table too.
    const std::pair<const char*, const QWidget*> cases[] = {
        {"f1", &source},
        {"e_src", source.field},
        {"b_src", source.browse},
        {"lb_found", source.found_line},
        {"f2", &destination},
        {"e_dst", destination.field},
        {"b_dst", destination.browse},
        {"f3", &resize},
        {"rb_pct", resize.percent_mode},
        {"n_percent", resize.percent},
        {"rb_fit", resize.fit_mode},
        {"n_max_width", resize.max_width},
        {"n_max_height", resize.max_height},
        {"lb_ratio", resize.ratio_label},
        {"rb_pad", resize.pad_mode},
        {"n_exact_width", resize.exact_width},
        {"n_exact_height", resize.exact_height},
        {"lb_px", resize.px_label},
        {"lb_presets", resize.presets_label},
        {"preset_combo", resize.preset_combo},
        {"b_add_preset", resize.add_preset},
        {"b_del_preset", resize.delete_preset},
        {"rb_none", resize.none_mode},
        {"f4", &format},
        {"fmt_keep", format.keep_format},
        {"lb_qual", format.quality_label},
        {"sl_quality", format.quality},
        {"qlabel", format.quality_value},
        {"lb_bg", format.background_label},
        {"bg_preview", format.swatch},
        {"b_color", format.pick_colour},
        {"b_white", format.white},
        {"b_black", format.black},
        {"f5", &naming},
        {"lb_suffix", naming.suffix_label},
        {"e_suffix", naming.suffix},
        {"lb_suffix_warning", naming.suffix_warning},
        {"cb_over", naming.overwrite},
        {"b_more", naming.more},
        {"b_preview", naming.preview},
        {"more_box", naming.more_box},
        {"cb_recursive", naming.recursive},
        {"cb_no_enlarge", naming.no_enlarge},
        {"cb_keep_dates", naming.keep_dates},
        {"lb_metadata", naming.metadata_label},
        {"cb_metadata", naming.metadata},
        {"cb_max_size", naming.max_size_on},
        {"max_size", naming.max_size},
        {"cb_max_size_unit", naming.max_size_unit},
        {"lb_max_size_warning", naming.max_size_warning},
        {"progress", bar.progress},
        {"status", bar.status},
        {"lb_time", bar.time_label},
        {"btn", bar.start},
        {"btn_stop", bar.stop},
    };
    for (const auto& [key, control] : cases) {
        // Null is ruled out first, because two null pointers would compare equal and hide a
        // control that was never made.
        ASSERT_NE(control, nullptr) << key;
        EXPECT_EQ(a.w.at(key), control) << key;
    }
    // One key per output format, then "keep", in the order of the buttons.
    ASSERT_EQ(format.format_choices.size(), output_choices().size());
    // The buttons and output_choices() run in parallel, so the same index must give the same
    // format: the choice named "keep" has the key "fmt_keep". The size check above keeps the index
    // inside both lists.
    for (size_t i = 0; i < output_choices().size(); ++i) {
        const std::string key = "fmt_" + std::string(output_choices()[i]->name);
        EXPECT_EQ(a.w.at(key), format.format_choices[i]) << key;
    }
    // The controls other parts reach by their own names are the same ones.
    EXPECT_EQ(a.preset_combo, resize.preset_combo);
    EXPECT_EQ(a.qlabel, format.quality_value);
    EXPECT_EQ(a.bg_preview, format.swatch);
    EXPECT_EQ(a.progress, bar.progress);
    EXPECT_EQ(a.status, bar.status);
    EXPECT_EQ(a.time_label, bar.time_label);
    // No two keys name one control.
    std::set<const QWidget*> named;
    // Goes through the whole map and not just the table above; insert reports false when the
    // control is already in the set, which gives away the second key.
    for (const auto& [key, control] : a.w)
        EXPECT_TRUE(named.insert(control).second) << key;
}

TEST_F(WindowStartUp, MoreOptionsAreFoldedAtStartAndSetTheJobSettings) {
    TolvaneApp& a = open();
    // isVisible is true only inside a window that is shown, so without this the box would look
    // folded even when open.
    a.root->show();
    auto* more = static_cast<QAbstractButton*>(a.w.at("b_more"));
    QWidget* box = a.w.at("more_box");
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(a.settings.no_enlarge());
    EXPECT_FALSE(a.settings.keep_dates());
    EXPECT_FALSE(a.settings.recursive());
    EXPECT_EQ(a.settings.metadata(), "strip");
    more->click();
    EXPECT_TRUE(box->isVisible());
    // Open, everything fits the window's start size in both languages (its minimum height grows by
    // the two rows of choices).
    for (const char* lang : {"fr", "en"}) {
        // The box is open at this point, so the limits apply to the tallest layout, in the longer
        // texts as well as the shorter ones.
        choose_language(a, lang);
        EXPECT_LE(a.root->layout()->minimumSize().width(), 680) << lang;
        EXPECT_LE(a.root->layout()->minimumSize().height(), 800) << lang;
        // The window cannot be made so small that a row is squeezed.
        EXPECT_GE(a.root->minimumHeight(), a.root->layout()->minimumSize().height()) << lang;
        EXPECT_EQ(text_of(a.w.at("b_more")), tq("more_options")) << lang;
        auto* metadata = static_cast<QComboBox*>(a.w.at("cb_metadata"));
        ASSERT_EQ(metadata->count(), 3);
        EXPECT_EQ(metadata->itemText(0), tq("metadata_strip")) << lang;
        EXPECT_EQ(metadata->itemText(1), tq("metadata_keep")) << lang;
        EXPECT_EQ(metadata->itemText(2), tq("metadata_keep_no_location")) << lang;
        EXPECT_EQ(metadata->currentIndex(), 0) << lang;  // a language change keeps the choice
    }
    static_cast<QAbstractButton*>(a.w.at("cb_no_enlarge"))->click();
    EXPECT_TRUE(a.settings.no_enlarge());
    EXPECT_FALSE(a.settings.keep_dates());
    static_cast<QAbstractButton*>(a.w.at("cb_keep_dates"))->click();
    EXPECT_TRUE(a.settings.keep_dates());
    EXPECT_FALSE(a.settings.recursive());
    static_cast<QAbstractButton*>(a.w.at("cb_recursive"))->click();
    EXPECT_TRUE(a.settings.recursive());
    auto* metadata = static_cast<QComboBox*>(a.w.at("cb_metadata"));
    // Starts at 2 because the box already stands at 0: each step is then a real change, and
    // "strip" is reached by choosing it and not merely as the starting value.
    for (const auto& [index, value] :
         {std::pair{2, "keep-no-location"}, std::pair{1, "keep"}, std::pair{0, "strip"}}) {
        metadata->setCurrentIndex(index);
        EXPECT_EQ(a.settings.metadata(), value);
    }
    // Leaves a value other than the default, so the check after folding can tell a kept choice
    // from one that was reset.
    metadata->setCurrentIndex(1);
    more->click();
    EXPECT_FALSE(box->isVisible());
    // Folding must also give back the height that opening added to the minimum size.
    EXPECT_EQ(a.root->minimumSize(), QSize(680, 720));
    EXPECT_TRUE(a.settings.no_enlarge());  // folding away changes no value
    EXPECT_EQ(a.settings.metadata(), "keep");
}

TEST_F(WindowStartUp, TheMaximumFileSizeIsOffUntilCheckedAndFollowsItsNumberAndUnit) {
    TolvaneApp& a = open();
    auto* on = static_cast<QAbstractButton*>(a.w.at("cb_max_size"));
    auto* size = static_cast<NumberField*>(a.w.at("max_size"));
    auto* unit = static_cast<QComboBox*>(a.w.at("cb_max_size_unit"));
    // The units change their wording with the language but not their order: index 0 stands for
    // thousands of bytes and index 1 for millions. The settings depend on that order.
    const struct {
        const char* lang;
        const char* check;
        QStringList units;
        QString field_name;
    } texts[] = {
        {"fr", "Taille maximale à ne pas dépasser :", {"Ko", "Mo"}, "Taille maximale des fichiers"},
        {"en", "Maximum file size:", {"KB", "MB"}, "Maximum file size"},
    };
    for (const auto& c : texts) {
        choose_language(a, c.lang);
        EXPECT_EQ(text_of(on), c.check) << c.lang;
        ASSERT_EQ(unit->count(), 2);
        EXPECT_EQ(QStringList({unit->itemText(0), unit->itemText(1)}), c.units) << c.lang;
        EXPECT_EQ(size->accessibleName(), c.field_name) << c.lang;
        EXPECT_EQ(unit->accessibleName(), tq("acc_max_size_unit")) << c.lang;
    }
    // Off at start: nothing reaches the job, and the number and unit wait.
    EXPECT_FALSE(on->isChecked());
    EXPECT_FALSE(a.settings.has_max_file_size());
    EXPECT_FALSE(size->isEnabled());
    on->click();
    EXPECT_TRUE(size->isEnabled());
    // Ticking the box is enough to set a limit; nothing has been typed yet.
    EXPECT_EQ(a.settings.max_file_size(), 300'000u);
    // The window is in English by now, the last language of the loop, and the comma must still
    // work as a decimal mark: 1.5 times 1'000'000 gives 1'500'000 bytes.
    size->set_text_value("1,5");  // as French writes it
    unit->setCurrentIndex(1);
    EXPECT_EQ(a.settings.max_file_size(), 1'500'000u);
    size->set_text_value("250");
    unit->setCurrentIndex(0);
    EXPECT_EQ(a.settings.max_file_size(), 250'000u);
    on->click();
    // The number is still in its field, but with the box cleared no limit may reach the job.
    EXPECT_FALSE(a.settings.has_max_file_size());
    EXPECT_FALSE(unit->isEnabled());
}

using WindowLanguage = WindowTest;

TEST_F(WindowLanguage, EveryControlShowsItsTextInEitherLanguage) {
    // Pairs a control's key with the key of its text. The expected words are looked up in the
    // current language, so one table serves both. f1 is missing because its title is joined from
    // two texts; it is checked apart.
    const std::pair<const char*, const char*> bound[] = {
        {"f2", "dst_frame"},
        {"b_src", "browse"},
        {"b_dst", "browse"},
        {"f3", "resize_frame"},
        {"rb_pct", "percent"},
        {"rb_fit", "max_dims"},
        {"lb_ratio", "ratio_kept"},
        {"rb_pad", "exact_dims"},
        {"lb_px", "px"},
        {"lb_presets", "presets"},
        {"b_add_preset", "add_preset"},
        {"b_del_preset", "delete_preset"},
        {"rb_none", "no_resize"},
        {"f4", "format_frame"},
        {"fmt_keep", "keep_format"},
        {"lb_qual", "quality"},
        {"lb_bg", "bg_label"},
        {"b_color", "pick_color"},
        {"b_white", "white"},
        {"b_black", "black"},
        {"f5", "naming_frame"},
        {"lb_suffix", "suffix"},
        {"cb_over", "overwrite"},
        {"b_more", "more_options"},
        {"cb_no_enlarge", "no_enlarge"},
        {"cb_keep_dates", "keep_dates"},
        {"cb_recursive", "recursive"},
        {"lb_metadata", "metadata"},
        {"cb_max_size", "max_size"},
        {"btn", "run"},
        {"btn_stop", "stop"},
    };
    TolvaneApp& a = open();
    // English comes twice, so the way back from French is tested as well as the way there.
    for (const char* lang : {"en", "fr", "en"}) {
        choose_language(a, lang);
        ASSERT_EQ(a.lang, lang);
        for (const auto& [control, key] : bound) {
            EXPECT_EQ(text_of(a.w.at(control)), tq(key)) << lang << " " << control;
        }
        EXPECT_EQ(text_of(a.w.at("f1")), tq("src_frame") + tq("src_dnd"));
        EXPECT_EQ(text_of(a.status), tq("ready"));
        // Each choice has to be in the settings file straight away, with the colour untouched
        // beside it.
        EXPECT_EQ(settings_file(),
                  "{\"lang\": \"" + std::string(lang) + "\", \"bg_color\": \"#FFFFFF\"}");
    }
}

TEST_F(WindowLanguage, ChoosingALanguageClearsTheStatusAndThePresetSelection) {
    TolvaneApp& a = open();
    // A chosen preset and a finished run give the language change something to clear.
    a.preset_combo->setCurrentIndex(1);
    a._done(report_of(1, 0, {}, "/out"));
    choose_language(a, "fr");
    EXPECT_EQ(a.status->text(), "Prêt.");
    // -1 is how a combo box says that nothing is selected.
    EXPECT_EQ(a.preset_combo->currentIndex(), -1);
    dialogs.calls.clear();
    a._done(report_of(2, 0, {}, "/out"));
    // The boxes were cleared just before, so the first one is the summary made after the change,
    // and its texts and size unit must be French.
    EXPECT_EQ(dialogs.of_kind("info").at(0).text,
              "2 image(s) traitée(s).\nDestination : /out\nTaille écrite : 0 o");
}

TEST_F(WindowLanguage, WithoutDropSupportTheStatusLineSaysSo) {
    // The flag turns drop support off. The hint then leaves the title of the source box, and the
    // status line explains its absence instead.
    TolvaneApp& a = open(false);
    EXPECT_EQ(text_of(a.w.at("f1")), "Source folder");
    EXPECT_EQ(a.status->text(), tq("ready") + tq("dnd_hint"));
    EXPECT_TRUE(a.status->text().startsWith("Ready.  ("));
}

using WindowRun = WindowTest;

TEST_F(WindowRun, RefusedStartsShowABoxAndChangeNothingElse) {
    TolvaneApp& a = open();
    // Blanks alone count as no folder, not as a path to try.
    a.set_src_dir("   ");
    a.start_flow();
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Error");
    EXPECT_EQ(dialogs.calls[0].text, "Please select a valid source folder.");

    fs::create_directories(scratch.path() / "empty");
    a.set_src_dir(QString::fromStdString((scratch.path() / "empty").string()));
    a.start_flow();
    ASSERT_EQ(dialogs.calls.size(), 2u);
    // A folder that exists but holds no images is news and not an error, so the kind of box
    // differs from the one above.
    EXPECT_EQ(dialogs.calls[1].kind, "info");
    EXPECT_EQ(dialogs.calls[1].title, "Info");
    EXPECT_EQ(dialogs.calls[1].text, "No images found in the source folder.");
    // A refused start must not leave the window in its running state, where the start button is
    // off.
    EXPECT_TRUE(a.w.at("btn")->isEnabled());
    EXPECT_EQ(a.status->text(), "Ready.");
}

// The size of the files in a folder.
std::uintmax_t bytes_in(const fs::path& folder) {
    // Subfolders are walked too; an entry that is not a regular file adds nothing to the sum.
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    return bytes;
}

// The same, as the summary words it.
QString written_in(const fs::path& folder) {
    return QString::fromStdString(file_size_text(bytes_in(folder)));
}

TEST_F(WindowRun, ARunMovesTheProgressBarAndEndsWithASummary) {
    const fs::path src = scratch.path() / "photos dir";
    make_images(src, 2);
    write_file(src / "broken.jpg", "not an image");
    TolvaneApp& a = open();
    a.set_src_dir(QString::fromStdString(src.string()));
    QStringList statuses;
    QObject::connect(a.progress, &QProgressBar::valueChanged,
                     [&](int) { statuses << a.status->text(); });
    a.start_flow();
    // start_flow returns while the run goes on, and no events have been handled since. These
    // checks therefore see the state it sets itself, before any file is reported.
    EXPECT_FALSE(a.w.at("btn")->isEnabled());
    EXPECT_EQ(a.progress->maximum(), 3);
    EXPECT_EQ(a.progress->value(), 0);
    ASSERT_TRUE(wait_for_summary());
    const auto info = dialogs.of_kind("info").at(0);
    EXPECT_EQ(info.title, "Done");
    // No destination was set, so the outputs go to "resized" inside the source.
    const QString dst = QString::fromStdString((src / "resized").string());
    EXPECT_EQ(info.text, "2 image(s) processed.\n1 failed.\nOutput: " + dst +
                             "\nWritten: " + written_in(src / "resized") + "\n\nErrors:");
    EXPECT_EQ(info.details, "broken.jpg : not a PNG, JPEG, BMP, WebP, TIFF or GIF image");
    EXPECT_TRUE(info.warning);
    EXPECT_EQ(a.status->text(), "Done: 2 processed, 0 skipped. 1 failed.");
    EXPECT_TRUE(a.w.at("btn")->isEnabled());
    // The broken file counts as done as well: two images and one failure fill the bar to 3.
    EXPECT_EQ(a.progress->value(), 3);
    EXPECT_EQ(dialogs.calls.size(), 1u);
}

TEST_F(WindowRun, ProgressTextNamesTheFileJustFinished) {
    TolvaneApp& a = open();
    // The total in "[2/5]" is the bar's maximum, which a run would set; the test sets it by hand
    // and calls the update directly.
    a.progress->setMaximum(5);
    a._update_progress(2, "été 2024.png");
    EXPECT_EQ(a.progress->value(), 2);
    EXPECT_EQ(a.status->text(), "[2/5] été 2024.png");
}

// The counts lead; every error line follows once, in its own area, however many there are.
TEST_F(WindowRun, TheSummaryTellsSkipsAndFailuresAndListsEveryErrorLineOnce) {
    TolvaneApp& a = open();
    a._done(report_of(3, 0, {}, "/out"));
    std::vector<std::string> errors;
    for (int i = 1; i <= 12; ++i)
        errors.push_back("f" + std::to_string(i) + ".png : bad");
    // The report takes the images processed, those skipped and the error lines. The failures are
    // counted from the lines, so twelve of them must read "12 failed."
    a._done(report_of(1, 2, errors, "/out"));
    const auto infos = dialogs.of_kind("info");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].text, "3 image(s) processed.\nOutput: /out\nWritten: 0 B");
    EXPECT_EQ(infos[0].details, "");
    EXPECT_FALSE(infos[0].warning);
    EXPECT_EQ(infos[1].text,
              "1 image(s) processed.\n2 skipped (already exist, overwrite disabled).\n12 failed.\n"
              "Output: /out\nWritten: 0 B\n\nErrors:");
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << "f" + QString::number(i) + ".png : bad";
    // All twelve lines must be there, in order and without a break after the last; a list cut
    // short would fail.
    EXPECT_EQ(infos[1].details, lines.join("\n"));
    EXPECT_TRUE(infos[1].warning);
    EXPECT_EQ(a.status->text(), "Done: 1 processed, 2 skipped. 12 failed.");
    // Without failures the status line is the plain count again, in either language.
    a._done(report_of(4, 1, {}, "/out"));
    EXPECT_EQ(a.status->text(), "Done: 4 processed, 1 skipped.");
    a.lang = "fr";
    set_lang("fr");
    a._apply_language();
    // Failures turn up again after a clean report, this time in French, so the added count must
    // come back in the new language too.
    a._done(report_of(2, 0, {"x.png : bad", "y.png : bad"}, "/out"));
    EXPECT_EQ(a.status->text(), "Terminé : 2 traitée(s), 0 ignorée(s). 2 échec(s).");
    a._done(report_of(2, 0, {}, "/out"));
    EXPECT_EQ(a.status->text(), "Terminé : 2 traitée(s), 0 ignorée(s).");
    EXPECT_FALSE(dialogs.of_kind("info").back().warning);
}

TEST_F(WindowRun, TheShortcutStartsARunAndStartsNothingDuringOne) {
    const fs::path src = scratch.path() / "many";
    make_images(src, 6, 800, 600);
    TolvaneApp& a = open();
    a.set_src_dir(QString::fromStdString(src.string()));
    a.root->show();
    a.root->activateWindow();
    // A shortcut only fires in the active window, so the keys wait until this one is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    QTest::keyClick(a.root, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(a.w.at("btn")->isEnabled());
    QTest::keyClick(a.root, Qt::Key_Return, Qt::ControlModifier);
    // Qt gives the main Enter key as Key_Return and the one on the keypad as Key_Enter with its
    // own modifier. They are separate key sequences, so both are tried during the run; the single
    // box afterwards shows that neither started another.
    QTest::keyClick(a.root, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_TRUE(wait_for_summary());
    EXPECT_EQ(dialogs.calls.size(), 1u);
    EXPECT_TRUE(dialogs.calls[0].text.startsWith("6 image(s) processed."));
    // Once idle, the keypad Enter starts a run too.
    QTest::keyClick(a.root, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_FALSE(a.w.at("btn")->isEnabled());
    // The first summary is still in the list, so the second run is awaited by the number of boxes.
    // Its six outputs exist already and overwriting is off, hence "6 skipped".
    ASSERT_TRUE(wait_until([&] { return dialogs.calls.size() == 2; }));
    EXPECT_TRUE(dialogs.calls[1].text.contains("6 skipped"));
}

// One lane, held as its second file starts until the run is stopped: the stop lands mid-run on
// any machine.
void hold_second_file_until_stopped(TolvaneApp& a) {
    // With a single lane the files go one after another, so "second" has a clear meaning and the
    // counter needs no lock.
    a.batch_run().set_lanes(1);
    // The hook outlives this function, so the counter is shared with it and not a local variable.
    // Each call starts a new count, which is why the test calls this again before each run it
    // wants to hold.
    auto started = std::make_shared<int>(0);
    a.batch_run().set_file_hook([started](const std::string&, const StopSignal& stop) {
        // The first file passes freely and the second waits here for the stop. The one-minute
        // limit keeps a stop that never comes from hanging the test for good.
        if (++*started == 2)
            stop.wait(std::chrono::minutes(1));
    });
}

TEST_F(WindowRun, TheStopButtonAndEscapeEndARunWhichSaysItWasStopped) {
    const fs::path src = scratch.path() / "three";
    make_images(src, 3);
    TolvaneApp& a = open();
    a.set_src_dir(QString::fromStdString(src.string()));
    a.root->show();
    a.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(a.root));
    auto* stop = static_cast<QPushButton*>(a.w.at("btn_stop"));
    const QString dst = QString::fromStdString((src / "resized").string());
    // Both ways of stopping must end in the same box, the same status and the same files, so one
    // body serves for both.
    for (const bool by_escape : {false, true}) {
        // The output of the round before would make the first file a skipped one and change the
        // counts. Clearing the boxes as well makes at(0) this round's summary.
        fs::remove_all(src / "resized");
        dialogs.calls.clear();
        EXPECT_FALSE(stop->isEnabled());
        hold_second_file_until_stopped(a);
        a.start_flow();
        EXPECT_TRUE(stop->isEnabled());
        // A value of 1 means the first file is finished while the second is held, so the stop
        // leaves exactly one output out of three.
        ASSERT_TRUE(wait_until([&] { return a.progress->value() == 1; }));
        if (by_escape) {
            QTest::keyClick(a.root, Qt::Key_Escape);
        } else {
            stop->click();
        }
        ASSERT_TRUE(wait_for_summary());
        EXPECT_EQ(dialogs.of_kind("info").at(0).text,
                  "Stopped after 1 of 3 image(s).\n1 image(s) processed.\nOutput: " + dst +
                      "\nWritten before the stop: 1 file(s), " + written_in(src / "resized"))
            << by_escape;
        EXPECT_FALSE(stop->isEnabled());
        EXPECT_TRUE(a.w.at("btn")->isEnabled());
        EXPECT_EQ(a.status->text(), "Stopped after 1 of 3 image(s).");
        // The time text belongs to a run in progress and must not linger after it.
        EXPECT_EQ(a.time_label->text(), "");
        EXPECT_EQ(std::distance(fs::directory_iterator(src / "resized"), {}), 1) << by_escape;
    }
    // Escape while idle does nothing; the next run goes through whole.
    QTest::keyClick(a.root, Qt::Key_Escape);
    // Without taking the hook away, its old counter would still be in use by the next run.
    a.batch_run().set_file_hook(nullptr);
    dialogs.calls.clear();
    // Measured before the next run: one file is left from the stopped round and will be skipped.
    // Taking its bytes off the later total leaves the two new files.
    const std::uintmax_t kept = bytes_in(src / "resized");
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    // The bytes of the two files this run wrote, not of the one it skipped.
    EXPECT_EQ(dialogs.of_kind("info").at(0).text,
              "2 image(s) processed.\n1 skipped (already exist, overwrite disabled).\nOutput: " +
                  dst + "\nWritten: " +
                  QString::fromStdString(file_size_text(bytes_in(src / "resized") - kept)));
}

TEST_F(WindowRun, ClosingTheWindowMidRunLeavesOnlyWholeFiles) {
    const fs::path src = scratch.path() / "big";
    make_images(src, 30, 600, 400);
    TolvaneApp& a = open();
    a.set_src_dir(QString::fromStdString(src.string()));
    a.set_out_format("png");
    // Makes the moment of closing certain: one file is whole and the second has begun.
    hold_second_file_until_stopped(a);
    a.start_flow();
    ASSERT_TRUE(wait_until([&] { return a.progress->value() == 1; }));
    // The second file waits for the stop signal, so closing the window must itself stop the run.
    // From here on `a` refers to a window that no longer exists.
    root.reset();  // the window goes while its run is busy
    int outputs = 0;
    for (const auto& entry : fs::directory_iterator(src / "resized")) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 matches only at the start of the name, so this reads as "does not
        // begin with".
        EXPECT_EQ(name.rfind(".tolvane-", 0), std::string::npos) << name;
        // libvips reads little more than the header when it opens a file; avg() makes it decode
        // every pixel, so an image that was cut short throws here.
        EXPECT_NO_THROW(vips::VImage::new_from_file(entry.path().string().c_str()).avg()) << name;
        ++outputs;
    }
    EXPECT_EQ(outputs, 1);
    QCoreApplication::processEvents();  // posts left behind must not reach the dead window
}

using WindowControls = WindowTest;

TEST_F(WindowControls, NumberFieldsKeepTypedTextAndStepInsideTheRange) {
    // A field for 1 to 500. The range binds the arrows only; typed text is left alone, as the last
    // case shows.
    NumberField field(1, 500, 6);
    field.set_text_value("12.7");
    // Stepping works in whole numbers: "12.7" goes up to 13 and not to 13.7.
    field.stepBy(1);
    EXPECT_EQ(field.text_value(), "13");
    field.set_text_value("500");
    field.stepBy(1);
    EXPECT_EQ(field.text_value(), "500");
    field.set_text_value("abc");
    // Text that is no number has nothing to step from, so the arrow lands on the low end of the
    // range.
    field.stepBy(1);
    EXPECT_EQ(field.text_value(), "1");
    field.set_text_value(" 9999 ");
    QString text = field.text_value();
    int pos = 0;
    // The number is too large and has blanks around it, yet it must count as acceptable, or Qt
    // could refuse or correct the text while it is typed.
    EXPECT_EQ(field.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(field.text_value(), " 9999 ");
}

TEST_F(WindowControls, TypedTextReachesTheSettingsAsTyped) {
    const fs::path src = scratch.path() / "typed";
    make_images(src, 2);
    TolvaneApp& a = open();
    // Relies on the percent field being the first number field among the window's children; one
    // added ahead of it would be picked instead.
    auto* percent = a.root->findChildren<NumberField*>().at(0);
    percent->setFocus();
    // Emptied first, so that the keys typed next are the whole text.
    percent->set_text_value("");
    QTest::keyClicks(percent, "abc");
    EXPECT_EQ(a.settings.percent_text(), "abc");
    a.set_src_dir(QString::fromStdString(src.string()));
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    // The bad number does not stop the start; it surfaces as an error for each file, with the text
    // as it was typed. Both images fail, so none is processed.
    EXPECT_TRUE(dialogs.calls[0].details.contains("img0.png : expected a number but got \"abc\""));
    EXPECT_TRUE(dialogs.calls[0].text.startsWith("0 image(s) processed."));
}

// A suffix that would send the outputs out of their folder: the field says so, in the window's
// language, and a start is refused with a box until the suffix changes.
TEST_F(WindowControls, ASuffixThatLeavesTheFolderIsFlaggedAndRefusesTheStart) {
    const fs::path src = scratch.path() / "named";
    make_images(src, 1);
    TolvaneApp& a = open();
    a.set_src_dir(qpath(src));
    auto* field = static_cast<QLineEdit*>(a.w.at("e_suffix"));
    auto* warning = static_cast<QLabel*>(a.w.at("lb_suffix_warning"));
    const std::pair<const char*, QString> languages[] = {
        {"en", "A suffix cannot hold \"/\" or \"\\\", nor be \".\" or \"..\"."},
        {"fr", "Un suffixe ne peut contenir ni « / » ni « \\ », ni être « . » ou « .. »."},
    };
    for (const auto& [lang, text] : languages) {
        choose_language(a, lang);
        // A separator at the front, at the end and in the middle, then the two names that stand
        // for folders. The last has blanks around it, so the check must look past them.
        for (const QString suffix : {"/x", "x/", "a\\b", ".", " .. "}) {
            SCOPED_TRACE(lang + (" " + suffix.toStdString()));
            field->setText(suffix);
            // The window was never shown, so isVisible would be false anyway; isHidden tells
            // whether the label itself was hidden.
            EXPECT_FALSE(warning->isHidden());
            EXPECT_EQ(warning->text(), text);
            EXPECT_EQ(field->toolTip(), text);
            // The same words go to the label, the tooltip and the description that screen readers
            // use, so all three have to change together.
            EXPECT_EQ(field->accessibleDescription(), text);
            dialogs.calls.clear();
            a.start_flow();
            ASSERT_EQ(dialogs.calls.size(), 1u);
            EXPECT_EQ(dialogs.calls[0].kind, "error");
            EXPECT_EQ(dialogs.calls[0].title, tq("err"));
            EXPECT_EQ(dialogs.calls[0].text, text);
            EXPECT_TRUE(a.w.at("btn")->isEnabled());
            // The refusal comes before anything is written: not even the output folder may appear.
            EXPECT_FALSE(fs::exists(src / "resized"));
        }
    }
    // The warning follows the language while it shows.
    choose_language(a, "en");
    // The field still holds " .. ", last flagged in French, and nothing was typed since. The
    // language change alone must reword the warning.
    EXPECT_EQ(warning->text(), languages[0].second);

    // Only a suffix that is exactly ".." is refused, not one that begins with dots: "img0" with
    // "..x" gives "img0..x.jpg", which stays in its folder.
    field->setText("..x");
    EXPECT_TRUE(warning->isHidden());
    // The usual tooltip has to return; a warning left behind would contradict the hidden label.
    EXPECT_EQ(field->toolTip(), tq("tip_suffix"));
    EXPECT_EQ(field->accessibleDescription(), "");
    dialogs.calls.clear();
    a.start_flow();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_TRUE(dialogs.of_kind("error").empty());
    EXPECT_TRUE(fs::exists(src / "resized" / "img0..x.jpg"));
}

TEST_F(WindowControls, TheQualitySliderStoresAndShowsWholeNumbers) {
    TolvaneApp& a = open();
    auto* slider = a.root->findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(a.qlabel->text(), "85");
    slider->setValue(42);
    EXPECT_EQ(a.settings.quality(), 42);
    EXPECT_EQ(a.qlabel->text(), "42");
    // A value of 5 is raised to 10, and the setting and the label must agree on it.
    slider->setValue(5);
    EXPECT_EQ(a.settings.quality(), 10);
    EXPECT_EQ(a.qlabel->text(), "10");
}

}  // namespace
}  // namespace tolvane::testing
