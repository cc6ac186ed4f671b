// The preview window: one file as the run would write it, following the settings, never while a
// run goes on, never writing anything.
#include "ui/preview_window.h"
#include "core/run/stop_signal.h"
#include "texts/images_found.h"
#include "texts/texts.h"
#include "ui/compare_view.h"
#include "ui/number_field.h"
#include "window_fixture.h"

#include <vips/vips8>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <set>

namespace tolvane::testing {
namespace {

namespace fs = std::filesystem;

// Noise, so that the quality shows in the bytes; each file a little brighter than the one before.
void make_photos(const fs::path& folder, const std::vector<std::string>& names, int width = 400,
                 int height = 300) {
    fs::create_directories(folder);
    int i = 0;
    for (const std::string& name : names) {
        const vips::VImage noise =
            vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 40))
                .linear(1, 10 * i++);
        const vips::VImage rgb =
            noise.bandjoin({noise.flip(VIPS_DIRECTION_HORIZONTAL), noise}).cast(VIPS_FORMAT_UCHAR);
        rgb.write_to_file((folder / name).string().c_str());
    }
}

// Every file under a folder with its size, to see that nothing changed.
std::map<std::string, uintmax_t> tree_of(const fs::path& folder) {
    // Folders are entered with size 0, so a new empty folder shows as well. For files the size is
    // compared, not the content.
    std::map<std::string, uintmax_t> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        tree[entry.path().string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return tree;
}

QString text_of(const QWidget* widget) {
    // The cast is not checked, so the key looked up by the caller has to belong to a QLabel.
    return static_cast<const QLabel*>(widget)->text();
}

// Counts the preview's signals so that a test can wait for the answer to its own action: it notes
// the count, acts, then waits until the count has grown.
class PreviewTest : public WindowTest {
  protected:
    // The window on `src`, its preview open and its first picture shown.
    PreviewWindow& open_preview(const fs::path& src) {
        // The source is set before the preview is shown, so its first render already has a file.
        // The signals can be connected only once show_preview has made the window.
        TolvaneApp& a = open();
        a.set_src_dir(qpath(src));
        a.root->show();
        a.show_preview();
        PreviewWindow& preview = *a.preview();
        QObject::connect(&preview, &PreviewWindow::rendered, [this] { ++renders; });
        QObject::connect(&preview, &PreviewWindow::estimated, [this] { ++estimates; });
        // An EXPECT, because ASSERT cannot be used in a function that returns a value. On a
        // timeout the test therefore goes on with the preview it has.
        EXPECT_TRUE(wait_until([&] { return renders > 0; }));
        return preview;
    }

    // A change of the settings arms the pause; the test ends it at once and waits for the picture.
    bool rendered_after_change(PreviewWindow& preview) {
        // No pause running means the change did not reach the preview. Giving up here makes the
        // test fail at once instead of waiting for a picture that will not come.
        if (!preview.render_pending())
            return false;
        // Noted before render_now, so that the answer to this request is sure to raise it above
        // the noted count.
        const int before = renders;
        preview.render_now();
        return wait_until([&] { return renders > before; });
    }

    const PreviewResult& shown(const PreviewWindow& preview) {
        // value() throws when no result is shown yet, so a render has to be awaited first, as
        // open_preview does.
        return preview.shown_result().value();
    }

    // A failed render counts as well: the signal also comes for a file that cannot be decoded, and
    // open_preview relies on that for a broken source.
    int renders = 0;
    int estimates = 0;
};

TEST_F(PreviewTest, ClosedAtStartOpenedByItsButtonAndF3WhichAlsoClosesIt) {
    TolvaneApp& a = open();
    a.root->show();
    // Null until it is opened for the first time. Closing it later hides it, so the pointer can
    // still be asked for its visibility below.
    EXPECT_EQ(a.preview(), nullptr);
    static_cast<QPushButton*>(a.w.at("b_preview"))->click();
    ASSERT_NE(a.preview(), nullptr);
    EXPECT_TRUE(a.preview()->isVisible());
    EXPECT_TRUE(a.preview()->isWindow());
    // No source yet: it says what to do.
    EXPECT_TRUE(wait_until([&] {
        return a.preview()->view()->message() == QString::fromStdString(t("preview_no_source"));
    }));
    // F3 in either window: the main window's toggles it, the preview's closes it.
    const auto press_f3 = [&](QWidget* window) {
        // Qt matches the shortcuts of a window while that window is active, so the key is sent
        // after the activation has taken effect.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F3);
    };
    press_f3(a.root);
    EXPECT_FALSE(a.preview()->isVisible());
    press_f3(a.root);
    EXPECT_TRUE(a.preview()->isVisible());
    press_f3(a.preview());
    EXPECT_FALSE(a.preview()->isVisible());
}

TEST_F(PreviewTest, ThePictureFollowsQualityModeFormatAndColourAfterThePause) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg", "b.jpg"});
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    ASSERT_TRUE(shown(preview).ok());
    // The first file of the run's listing, which is in the folder's own order.
    ASSERT_EQ(preview.files().size(), 2);
    EXPECT_EQ(preview.shown_file(), preview.files().front());
    // The default: 50 % as JPEG at quality 85.
    EXPECT_EQ(shown(preview).width, 200);
    EXPECT_EQ(shown(preview).height, 150);
    EXPECT_EQ(preview.view()->output().size(), QSize(200, 150));
    // The source is scaled to the size of the output too, so both sides of the comparison show the
    // same 200 × 150 pixels.
    EXPECT_EQ(preview.view()->source().size(), QSize(200, 150));
    // The size of the file on the disk, not that of the source scaled for the view.
    EXPECT_EQ(shown(preview).source_bytes, fs::file_size(src / preview.shown_file().toStdString()));
    EXPECT_TRUE(text_of(preview.w.at("lb_numbers")).startsWith("200 × 150 px, "));

    // Quality: several steps of the slider render once, after the last.
    const size_t bytes_at_85 = preview.shown_output_bytes();
    auto* slider = static_cast<QSlider*>(a.w.at("sl_quality"));
    const int before = renders;
    for (int quality : {70, 50, 30})
        slider->setValue(quality);
    ASSERT_TRUE(rendered_after_change(preview));
    EXPECT_EQ(renders, before + 1);
    // A quarter less leaves room for chance: with 20000 bytes at quality 85, the picture at 30 has
    // to stay below 15000.
    EXPECT_LT(preview.shown_output_bytes(), bytes_at_85 * 3 / 4);

    // Mode: fit inside 100 x 100.
    static_cast<QRadioButton*>(a.w.at("rb_fit"))->click();
    // The click and both texts fall into the same pause, so a single render answers all three
    // changes.
    static_cast<NumberField*>(a.w.at("n_max_width"))->set_text_value("100");
    static_cast<NumberField*>(a.w.at("n_max_height"))->set_text_value("100");
    ASSERT_TRUE(rendered_after_change(preview));
    EXPECT_EQ(shown(preview).width, 100);
    // 400 × 300 has to shrink by 4 for the width and by 3 for the height. The larger factor
    // decides, which gives 100 × 75.
    EXPECT_EQ(shown(preview).height, 75);

    // Format: the encoded signature.
    const auto signature = [&] {
        // Takes the first four bytes, so the preview has to keep at least that many.
        return std::string(preview.shown_signature().begin(),
                           preview.shown_signature().begin() + 4);
    };
    // Three bytes are compared for JPEG, since the fourth one varies with the kind of file.
    EXPECT_EQ(signature().substr(0, 3), "\xFF\xD8\xFF");
    static_cast<QRadioButton*>(a.w.at("fmt_png"))->click();
    ASSERT_TRUE(rendered_after_change(preview));
    EXPECT_EQ(signature(), "\x89PNG");
    static_cast<QRadioButton*>(a.w.at("fmt_webp"))->click();
    ASSERT_TRUE(rendered_after_change(preview));
    EXPECT_EQ(signature(), "RIFF");

    // Colour: a padded corner of a 400 x 300 picture on a 500 x 500 canvas.
    static_cast<QRadioButton*>(a.w.at("fmt_png"))->click();
    static_cast<QRadioButton*>(a.w.at("rb_pad"))->click();
    static_cast<NumberField*>(a.w.at("n_exact_width"))->set_text_value("500");
    static_cast<NumberField*>(a.w.at("n_exact_height"))->set_text_value("500");
    for (const QColor colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
        a._set_color(colour.name());
        ASSERT_TRUE(rendered_after_change(preview)) << colour.name().toStdString();
        ASSERT_EQ(preview.view()->output().size(), QSize(500, 500));
        // The exact colour can be expected because PNG loses nothing, where JPEG could shift it a
        // little. With the picture centred, a 4:3 shape leaves bars above and below on a square
        // canvas, so the pixel at 2, 2 is padding.
        EXPECT_EQ(preview.view()->output().pixelColor(2, 2), colour);
        // The source, padded for the comparison in the same way.
        EXPECT_EQ(preview.view()->source().pixelColor(2, 2), colour);
    }
}

TEST_F(PreviewTest, ANewerChangeStopsTheRenderInProgress) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg"});
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    // The next render waits on the worker until something stops it.
    std::atomic<int> started{0};
    std::atomic<bool> first_stopped{false};
    // The first call blocks until it is stopped, and later ones pass straight through. The limit
    // of one minute ends the wait even if no stop ever comes, and first_stopped then stays false.
    // The counters are atomic because the worker writes them while the test reads them.
    preview.set_render_hook([&](const std::string&, const StopSignal& stop) {
        if (++started == 1)
            first_stopped = stop.wait(std::chrono::minutes(1));
    });
    static_cast<QSlider*>(a.w.at("sl_quality"))->setValue(40);
    preview.render_now();
    // Without this wait the second change could come before the worker had begun, and there would
    // be no render in progress to stop.
    ASSERT_TRUE(wait_until([&] { return started == 1; }));
    const int shown_before = renders;
    static_cast<QSlider*>(a.w.at("sl_quality"))->setValue(95);
    ASSERT_TRUE(rendered_after_change(preview));
    EXPECT_TRUE(first_stopped);
    // The stopped render and the newer one: the first was not started over.
    EXPECT_EQ(started, 2);
    // Only the newer answer shows; the stopped one was dropped on its way.
    EXPECT_EQ(renders, shown_before + 1);
    ASSERT_TRUE(shown(preview).ok());
    const size_t at_95 = preview.shown_output_bytes();
    preview.set_render_hook(nullptr);
    // Going back to 40 shows that the picture measured before was really the one at 95, as the
    // bytes now have to shrink.
    static_cast<QSlider*>(a.w.at("sl_quality"))->setValue(40);
    ASSERT_TRUE(rendered_after_change(preview));
    EXPECT_LT(preview.shown_output_bytes(), at_95);
}

// Dragging the quality slider waits for the pause; letting it go renders at once. Each quality
// encodes the pixels kept from the first render, and the bytes still follow it.
TEST_F(PreviewTest, ALetGoSliderRendersAtOnceFromTheKeptPixels) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg"});
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    ASSERT_TRUE(shown(preview).ok());
    // The first render has already filled the cache, before any change of the quality.
    EXPECT_GT(preview.cache().kept_bytes(), 0u);
    auto* slider = static_cast<QSlider*>(a.w.at("sl_quality"));
    size_t bytes = preview.shown_output_bytes();
    for (int quality : {60, 30}) {
        // Marks the handle as held, as the mouse would. While it is held, new values arm the pause
        // like any other change.
        slider->setSliderDown(true);
        // Two values in one drag, 65 and 60, then 35 and 30, so that the picture has to belong to
        // the one where the handle was let go.
        slider->setValue(quality + 5);
        slider->setValue(quality);
        EXPECT_TRUE(preview.render_pending());
        // Letting go starts the render by itself, so the count has to be noted before that.
        const int before = renders;
        slider->setSliderDown(false);
        // The release has used up the pause, so no second render follows for the same value.
        EXPECT_FALSE(preview.render_pending());
        ASSERT_TRUE(wait_until([&] { return renders > before; }));
        // The quality goes from the default of 85 to 60 and then to 30, and each picture has to be
        // smaller than the one before.
        EXPECT_LT(preview.shown_output_bytes(), bytes) << quality;
        bytes = preview.shown_output_bytes();
    }
    // One hit for 60 and one for 30. The first render filled the cache and so is not a hit.
    EXPECT_EQ(preview.cache().hits(), 2u);
    // Keyboard steps and clicks on the groove keep the pause.
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_TRUE(preview.render_pending());
    ASSERT_TRUE(rendered_after_change(preview));
}

// The kept pixels give their memory back to a run, and when the window closes.
TEST_F(PreviewTest, TheKeptPixelsGoWhenARunStartsOrTheWindowCloses) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg"});
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    ASSERT_GT(preview.cache().kept_bytes(), 0u);
    preview.set_run_in_progress(true);
    // Checked without waiting: the memory has to be free by the time the call returns, before the
    // run needs it.
    EXPECT_EQ(preview.cache().kept_bytes(), 0u);
    preview.set_run_in_progress(false);
    // The end of the run makes the preview render again without any change of the settings, and
    // that fills the cache anew.
    ASSERT_TRUE(wait_until([&] { return preview.cache().kept_bytes() > 0; }));
    // Closing hides the window and does not destroy it, so the reference can still be used for the
    // two checks below.
    a.toggle_preview();
    ASSERT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.cache().kept_bytes(), 0u);
}

TEST_F(PreviewTest, RenderingPausesDuringARunAndResumesAfterIt) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg", "b.jpg"}, 80, 60);
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    std::atomic<int> started{0};
    preview.set_render_hook([&](const std::string&, const StopSignal&) { ++started; });
    // The run's first file waits until the test lets it go.
    Gate gate;
    a.batch_run().set_lanes(1);
    a.batch_run().set_file_hook([&](const std::string&, const StopSignal&) { gate.hold(); });
    a.start_flow();
    gate.wait_until_holding();
    EXPECT_EQ(text_of(preview.w.at("lb_status")), "Rendering paused during the run");
    EXPECT_EQ(text_of(preview.w.at("lb_estimate")), "Rendering paused during the run");
    static_cast<QSlider*>(a.w.at("sl_quality"))->setValue(30);
    preview.render_now();
    const QString other = preview.files().at(1 - preview.files().indexOf(preview.shown_file()));
    static_cast<QAbstractButton*>(preview.w.at("b_next"))->click();
    choose_language(a, "fr");
    EXPECT_EQ(text_of(preview.w.at("lb_status")), "Rendu en pause pendant le traitement");
    const int renders_during_run = renders;
    // Counted as the run's end is handled: the rendering it resumes may be done before the test
    // sees the summary.
    int renders_at_the_end = -1;
    dialogs.on_summary = [&] { renders_at_the_end = renders; };
    gate.release();
    ASSERT_TRUE(wait_for_summary());
    EXPECT_EQ(renders_during_run, renders_at_the_end);
    // Nothing was rendered while the run went on; the change made meanwhile shows after it.
    ASSERT_TRUE(wait_until([&] { return renders > renders_during_run; }));
    EXPECT_GE(started, 1);
    EXPECT_EQ(preview.shown_file(), other);
    EXPECT_TRUE(text_of(preview.w.at("lb_status")).isEmpty());
    a.batch_run().set_file_hook(nullptr);
}

TEST_F(PreviewTest, PreviousNextAndADroppedFileChooseTheFileAndNothingIsEverWritten) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg", "b.png", "c.tiff"}, 60, 40);
    fs::create_directories(scratch.path() / "elsewhere");
    make_photos(scratch.path() / "elsewhere", {"d.jpg"}, 60, 40);
    write_file(src / "notes.txt", "not an image");
    // Taken after the last write of the test into the source and before the preview opens, so any
    // difference later comes from the program.
    const auto source_before = tree_of(src);
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    // The folder does not exist yet, and the end of the test checks that choosing it did not
    // create it.
    a.set_dst_dir(qpath(scratch.path() / "out"));
    // In the run's order, the folder's own.
    QStringList files = preview.files();
    EXPECT_EQ(preview.shown_file(), files.front());
    // The order in a folder is not specified, so a sorted copy is used to check the names. The
    // list is then read again in its own order for the steps below.
    files.sort();
    EXPECT_EQ(files, QStringList({"a.jpg", "b.png", "c.tiff"}));
    files = preview.files();

    const auto click = [&](const char* key) {
        // Changing the file renders without a pause, so the count is noted before the click and
        // render_now is not needed.
        const int before = renders;
        static_cast<QAbstractButton*>(preview.w.at(key))->click();
        return wait_until([&] { return renders > before; });
    };
    ASSERT_TRUE(click("b_next"));
    EXPECT_EQ(preview.shown_file(), files[1]);
    EXPECT_EQ(static_cast<QComboBox*>(preview.w.at("cb_file"))->currentText(), files[1]);
    ASSERT_TRUE(click("b_prev"));
    // The first step back goes from the second file to the first, the next one from the first
    // round to the last.
    ASSERT_TRUE(click("b_prev"));  // round to the last
    EXPECT_EQ(preview.shown_file(), files[2]);

    const auto drop = [&](const fs::path& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(qpath(file))});
        // Both events go to the window handle, as they would from the platform, and Qt finds the
        // widget at 10, 10 itself. The enter event has to come first, because Qt passes a drop on
        // to the widget that accepted the drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(preview.windowHandle(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(preview.windowHandle(), &event);
    };
    const int before = renders;
    drop(src / files[1].toStdString());
    ASSERT_TRUE(wait_until([&] { return renders > before; }));
    EXPECT_EQ(preview.shown_file(), files[1]);
    // An image from another folder and a text file within the source get the same message, and the
    // file shown before stays.
    for (const fs::path& outside : {scratch.path() / "elsewhere" / "d.jpg", src / "notes.txt"}) {
        drop(outside);
        EXPECT_EQ(text_of(preview.w.at("lb_status")),
                  QString::fromStdString(
                      t("preview_not_in_source",
                        {{"name", outside.filename().string()}, {"folder", src.string()}})));
        EXPECT_EQ(preview.shown_file(), files[1]);
    }

    // Every format of the output, and the estimate: still nothing in the source or the
    // destination. JPEG, the default, comes last, so that each click is a change.
    for (const char* format : {"fmt_webp", "fmt_png", "fmt_keep", "fmt_jpg"}) {
        static_cast<QRadioButton*>(a.w.at(format))->click();
        ASSERT_TRUE(rendered_after_change(preview)) << format;
        ASSERT_TRUE(shown(preview).ok()) << format;
    }
    ASSERT_TRUE(wait_until([&] {
        return preview.shown_estimate().has_value() &&
               text_of(preview.w.at("lb_estimate")).startsWith("≈");
    }));
    EXPECT_EQ(tree_of(src), source_before);
    EXPECT_FALSE(fs::exists(scratch.path() / "out"));
    // The folder a run writes to when no destination is chosen, so it must not appear either.
    EXPECT_FALSE(fs::exists(src / "resized"));
}

TEST_F(PreviewTest, TheFileListIsInNaturalOrderWhileTheRunKeepsTheFoldersOwn) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"p10.jpg", "p2.jpg", "P1.jpg", "p05b.jpg", "p100.jpg", "a.jpg"}, 30, 20);
    PreviewWindow& preview = open_preview(src);
    const QStringList natural({"a.jpg", "P1.jpg", "p2.jpg", "p05b.jpg", "p10.jpg", "p100.jpg"});
    EXPECT_EQ(preview.files(), natural);
    const auto* list = static_cast<QComboBox*>(preview.w.at("cb_file"));
    ASSERT_EQ(list->count(), natural.size());
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->itemText(i), natural[i]);
    // The first of the list is shown first, and the arrows follow the list.
    EXPECT_EQ(preview.shown_file(), natural.front());
    const int before = renders;
    static_cast<QAbstractButton*>(preview.w.at("b_next"))->click();
    ASSERT_TRUE(wait_until([&] { return renders > before; }));
    EXPECT_EQ(preview.shown_file(), natural[1]);
    // The run lists the same files, in its own order.
    const RunListing run = list_run_files(app->settings, src.string(), {});
    QStringList run_files;
    for (const std::string& file : run.files)
        run_files << QString::fromStdString(file);
    run_files.sort();
    QStringList sorted = natural;
    sorted.sort();
    EXPECT_EQ(run_files, sorted);
}

// Half of each row transparent, the other half opaque blue.
void make_half_transparent(const fs::path& file, int width, int height) {
    const vips::VImage x = vips::VImage::xyz(width, height).extract_band(0);
    const vips::VImage alpha = (x < width / 2).ifthenelse(0, 255);
    const vips::VImage blue =
        vips::VImage::black(width, height, vips::VImage::option()->set("bands", 2))
            .bandjoin_const({200});
    blue.bandjoin(alpha).cast(VIPS_FORMAT_UCHAR).write_to_file(file.string().c_str());
}

TEST_F(PreviewTest, TheSourceSideKeepsItsTransparencyWhereTheOutputIsFlattened) {
    const fs::path src = scratch.path() / "art";
    fs::create_directories(src);
    // Small enough to be shown whole, and beyond the display's limit so that the source side
    // comes from a second pass.
    make_half_transparent(src / "a.png", 80, 40);
    make_half_transparent(src / "b.png", PREVIEW_DISPLAY_LIMIT + 400, 20);
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    a.set_mode("none");
    a.settings.set_bg_color("#ff0000");
    a.set_out_format("jpg");
    for (const char* name : {"a.png", "b.png"}) {
        SCOPED_TRACE(name);
        const int before = renders;
        preview.show_file(name);
        ASSERT_TRUE(wait_until([&] { return renders > before && preview.shown_file() == name; }));
        ASSERT_TRUE(shown(preview).ok());
        const QImage& source = preview.view()->source();
        const QImage& output = preview.view()->output();
        ASSERT_EQ(source.size(), output.size());
        const QPoint clear(source.width() / 4, source.height() / 2);
        const QPoint solid(source.width() * 3 / 4, source.height() / 2);
        // The source as it is: transparent on the left, blue on the right.
        ASSERT_TRUE(source.hasAlphaChannel());
        EXPECT_EQ(source.pixelColor(clear).alpha(), 0);
        EXPECT_EQ(source.pixelColor(solid), QColor(0, 0, 200));
        // The JPEG output: the left flattened onto the background colour.
        EXPECT_FALSE(output.hasAlphaChannel());
        const QColor flattened = output.pixelColor(clear);
        EXPECT_GT(flattened.red(), 200);
        EXPECT_LT(flattened.blue(), 60);
    }
}

TEST_F(PreviewTest, ThePreviewedSizeIsTheSizeTheRunWrites) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg"}, 300, 200);
    PreviewWindow& preview = open_preview(src);
    TolvaneApp& a = *app;
    static_cast<QSlider*>(a.w.at("sl_quality"))->setValue(70);
    for (const char* format : {"fmt_jpg", "fmt_png", "fmt_webp"}) {
        static_cast<QRadioButton*>(a.w.at(format))->click();
        ASSERT_TRUE(rendered_after_change(preview)) << format;
        fs::remove_all(src / "resized");
        dialogs.calls.clear();
        a.start_flow();
        ASSERT_TRUE(wait_for_summary()) << format;
        ASSERT_TRUE(fs::is_directory(src / "resized"))
            << format << ": " << dialogs.of_kind("info").front().text.toStdString();
        const fs::path written = fs::directory_iterator(src / "resized")->path();
        EXPECT_EQ(preview.shown_output_bytes(), fs::file_size(written)) << format;
        EXPECT_EQ(written.extension().string(), shown(preview).extension) << format;
    }
}

TEST_F(PreviewTest, TheEstimateNamesTheRunAndItsSampleInEitherLanguage) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg", "b.jpg", "c.jpg"}, 120, 90);
    PreviewWindow& preview = open_preview(src);
    ASSERT_TRUE(wait_until([&] { return estimates > 0; }));
    const RunEstimate& estimate = preview.shown_estimate().value();
    EXPECT_EQ(estimate.files, 3);
    EXPECT_EQ(estimate.sample, 3);
    const QString size = QString::fromStdString(file_size_text(estimate.bytes_out));
    EXPECT_EQ(text_of(preview.w.at("lb_estimate")), "≈ " + size + " for 3 images (sample of 3)");
    choose_language(*app, "fr");
    EXPECT_EQ(text_of(preview.w.at("lb_estimate")),
              "≈ " + QString::fromStdString(file_size_text(estimate.bytes_out)) +
                  " pour 3 images (échantillon de 3)");
    EXPECT_EQ(preview.windowTitle(), "Aperçu - Tolvane");
}

TEST_F(PreviewTest, AFileThatWouldFailShowsItsFailureInTheCurrentLanguage) {
    const fs::path src = scratch.path() / "broken";
    fs::create_directories(src);
    write_file(src / "bad.jpg", "this is no JPEG at all");
    PreviewWindow& preview = open_preview(src);
    ASSERT_TRUE(shown(preview).failure.has_value());
    EXPECT_FALSE(preview.view()->has_pictures());
    EXPECT_TRUE(text_of(preview.w.at("lb_numbers")).isEmpty());
    const QString english = preview.view()->message();
    EXPECT_TRUE(english.startsWith("bad.jpg : ")) << english.toStdString();
    choose_language(*app, "fr");
    const QString french = preview.view()->message();
    EXPECT_TRUE(french.startsWith("bad.jpg : "));
    EXPECT_NE(french, english);
}

TEST_F(PreviewTest, EveryControlHasATooltipAndAnAccessibleNameInEitherLanguage) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg"}, 40, 30);
    PreviewWindow& preview = open_preview(src);
    for (const char* lang : {"fr", "en"}) {
        choose_language(*app, lang);
        for (QWidget* control : preview.findChildren<QWidget*>()) {
            const bool interactive =
                qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                qobject_cast<QSlider*>(control) || qobject_cast<CompareView*>(control);
            if (!interactive)
                continue;
            const std::string name = control->metaObject()->className();
            EXPECT_FALSE(control->toolTip().isEmpty()) << lang << " " << name;
            const QString shown = qobject_cast<QAbstractButton*>(control)
                                      ? static_cast<QAbstractButton*>(control)->text()
                                      : QString();
            EXPECT_FALSE(control->accessibleName().isEmpty() && shown.isEmpty())
                << lang << " " << name;
        }
    }
    EXPECT_EQ(preview.w.at("b_next")->accessibleName(), "Next image");
    EXPECT_EQ(static_cast<QAbstractButton*>(app->w.at("b_preview"))->toolTip(),
              QString::fromStdString(t("tip_preview")));
}

TEST_F(PreviewTest, NarrowItsTopRowWrapsAndEveryControlAndLineShowsWholeInEitherLanguage) {
    const fs::path src = scratch.path() / "photos";
    make_photos(src, {"a.jpg", "b.jpg"}, 40, 30);
    PreviewWindow& preview = open_preview(src);
    ASSERT_TRUE(wait_until([&] { return estimates > 0; }));
    const char* top_row[] = {"b_prev",  "cb_file", "b_next",  "b_side",
                             "b_split", "b_fit",   "b_actual"};
    for (const char* lang : {"fr", "en"}) {
        choose_language(*app, lang);
        // Beside the main window on a screen 1024 pixels wide, or as narrow as the user may make
        // it; and wide.
        const int narrowest = preview.minimumSizeHint().width();
        EXPECT_LE(narrowest, 300) << lang;
        for (const int width : {narrowest, 300, 900}) {
            const std::string what = std::string(lang) + " at " + std::to_string(width);
            preview.resize(width, 500);
            // The new texts' sizes reach the rows, the rows' the window.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            preview.layout()->activate();
            ASSERT_EQ(preview.width(), width) << what;
            std::vector<QRect> taken;
            std::set<int> rows;
            for (const char* key : top_row) {
                QWidget* control = preview.w.at(key);
                const QRect at(control->mapTo(&preview, QPoint(0, 0)), control->size());
                EXPECT_TRUE(preview.rect().contains(at)) << what << " " << key;
                // Whole: a button's text uncut, the file list as wide as it asks at least.
                const bool list = qobject_cast<QComboBox*>(control) != nullptr;
                EXPECT_GE(at.width(),
                          list ? control->minimumSizeHint().width() : control->sizeHint().width())
                    << what << " " << key;
                for (const QRect& other : taken)
                    EXPECT_FALSE(at.intersects(other)) << what << " " << key;
                taken.push_back(at);
                rows.insert(at.center().y());
            }
            if (width == 900)
                EXPECT_EQ(rows.size(), 1u) << what;
            else
                EXPECT_GT(rows.size(), 1u) << what;
            // The numbers and the estimate go onto as many lines as they need.
            for (const char* key : {"lb_numbers", "lb_estimate"}) {
                auto* line = static_cast<QLabel*>(preview.w.at(key));
                EXPECT_FALSE(line->text().isEmpty()) << what << " " << key;
                const int needed = line->heightForWidth(line->width());
                EXPECT_GT(needed, 0) << what << " " << key;  // a line that wraps
                EXPECT_GE(line->height(), needed) << what << " " << key;
            }
        }
    }
}

// Needs no main window: the view is tried out alone, with pictures of plain colour made here.
TEST(CompareView, FitNeverEnlargesAndActualSizePansByDraggingWithinThePicture) {
    CompareView view;
    view.resize(400, 300);
    QImage source(1000, 500, QImage::Format_RGB888);
    source.fill(Qt::red);
    QImage output(1000, 500, QImage::Format_RGB888);
    output.fill(Qt::blue);
    view.set_pictures(source, output);
    // Side by side, each half is (400 - 6) / 2 = 197 pixels wide.
    EXPECT_DOUBLE_EQ(view.scale(), 197.0 / 1000);
    view.set_layout(CompareView::Layout::split);
    // Split uses the full width. 400 / 1000 is less than 300 / 500, so the width still decides the
    // scale.
    EXPECT_DOUBLE_EQ(view.scale(), 400.0 / 1000);
    view.set_pictures(source.scaled(100, 50), output.scaled(100, 50));
    // A picture of 100 × 50 would have room to grow by 4, but the scale stops at 1.
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);

    view.set_pictures(source, output);
    view.set_zoom(CompareView::Zoom::actual);
    EXPECT_DOUBLE_EQ(view.scale(), 1.0);
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        // The move names the left button as held, which tells a drag from a plain movement of the
        // mouse.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    };
    drag({300, 200}, {200, 150});
    // The pan grows by the start minus the end of the drag: 300 - 200 = 100 and 200 - 150 = 50.
    EXPECT_EQ(view.pan(), QPoint(100, 50));
    // Never past the picture's edges.
    drag({10, 10}, {390, 290});
    EXPECT_EQ(view.pan(), QPoint(0, 0));
    // One drag moves by 390 at most here, less than the 600 the width allows, so it takes two to
    // reach the right edge.
    drag({390, 290}, {0, 0});
    drag({390, 290}, {0, 0});
    EXPECT_EQ(view.pan(), QPoint(1000 - 400, 500 - 300));
    // Fit shows the whole picture again, which a drag does not move.
    view.set_zoom(CompareView::Zoom::fit);
    const QPoint kept = view.pan();
    drag({200, 150}, {100, 100});
    EXPECT_EQ(view.pan(), kept);
    // At the fitted scale of 0.4 the picture is 400 × 200 in a view of 400 × 300. Row 150 runs
    // through its middle, and columns 100 and 300 lie on either side of the split line at 200.
    const QImage painted = view.grab().toImage();
    // The split line halves the picture: the source left of it, the output right.
    EXPECT_EQ(painted.pixelColor(100, 150), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(300, 150), QColor(Qt::blue));
}

TEST(CompareView, AtRealSizeTheSplitLineStaysInTheVisiblePartWhereverThePictureIsMoved) {
    CompareView view;
    view.resize(400, 300);
    view.set_layout(CompareView::Layout::split);
    view.set_zoom(CompareView::Zoom::actual);
    // Four times as wide as the view: at the middle of the picture, the line would be off it.
    QImage source(1600, 300, QImage::Format_RGB888);
    source.fill(Qt::red);
    QImage output = source.copy();
    output.fill(Qt::blue);
    view.set_pictures(source, output);
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view.mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
    };
    for (const int split : {500, 250, 900}) {
        view.set_split(split);
        for (const int pan : {0, 700, 1200}) {
            drag({200, 150}, {200 - (pan - view.pan().x()), 150});
            ASSERT_EQ(view.pan().x(), pan);
            const double line = view.split_line_x();
            EXPECT_NEAR(line, 400.0 * split / 1000, 1.0) << split << " at " << pan;
            const QImage painted = view.grab().toImage();
            EXPECT_EQ(painted.pixelColor(int(line) - 4, 150), QColor(Qt::red)) << split;
            EXPECT_EQ(painted.pixelColor(int(line) + 4, 150), QColor(Qt::blue)) << split;
        }
    }
    // Fitted, the line divides the whole picture as before.
    view.set_zoom(CompareView::Zoom::fit);
    view.set_split(250);
    const double scale = view.scale();
    EXPECT_NEAR(view.split_line_x(), 1600 * scale / 4, 1.0);
}

TEST(CompareView, TransparentPartsShowACheckerboardAndOpaquePicturesHideIt) {
    CompareView view;
    view.resize(400, 300);
    view.set_captions({}, {});
    // Larger than the pattern's squares, so that both of its greys show on the picture.
    QImage clear(120, 120, QImage::Format_RGBA8888);
    clear.fill(Qt::transparent);
    QImage opaque(120, 120, QImage::Format_RGB888);
    opaque.fill(Qt::green);
    const auto colours_on_picture = [&](const QImage& source, const QImage& output, int pane) {
        view.set_pictures(source, output);
        const QImage painted = view.grab().toImage();
        // The picture is centred in each half; sample a 40-pixel line through its middle.
        const int half = (400 - 6) / 2;
        const int x0 = pane * (half + 6) + (half - 120) / 2 + 40;
        std::set<QRgb> colours;
        for (int x = x0; x < x0 + 40; ++x)
            colours.insert(painted.pixel(x, 150));
        return colours;
    };
    const QColor empty = view.palette().color(QPalette::Dark);
    for (const int pane : {0, 1}) {
        SCOPED_TRACE(pane);
        const auto seen =
            pane == 0 ? colours_on_picture(clear, opaque, 0) : colours_on_picture(opaque, clear, 1);
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen.count(empty.rgb()), 0u);
    }
    EXPECT_EQ(colours_on_picture(opaque, opaque, 0), std::set<QRgb>{QColor(Qt::green).rgb()});
}

}  // namespace
}  // namespace tolvane::testing
