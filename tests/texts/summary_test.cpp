/*
 * Pins the exact wording, line order and escaping of the summary that run_summary makes from a
 * RunReport. Most tests build the figures with report_of, choose a language with set_lang and
 * compare the text byte for byte. The language is shared by the whole process, so the order
 * matters: set_lang has to come before the call whose text is checked. The last test leaves
 * run_summary aside and looks up one table text directly through t.
 */
#include "texts/summary.h"
#include "run_reports.h"
#include "texts/texts.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using testing::report_of;

// The member initialiser reads the language before the test body runs, and the destructor puts it
// back even when an ASSERT leaves the body early. Without this, a test ending in French would
// change what later tests in the same process read.
class Summary : public ::testing::Test {
  protected:
    ~Summary() override { set_lang(saved_); }
    std::string saved_ = current_lang();
};

TEST_F(Summary, TellsTheCountsTheDestinationAndTheErrorsInEitherLanguage) {
    // The arguments are, in order, files written, files skipped, error lines, destination, whether
    // the run was stopped, and the total. Here 2 written, 1 skipped and 2 error lines make up the
    // 5.
    const RunReport figures = report_of(2, 1, {"a.png : bad", "b.png : worse"}, "/out", false, 5);
    const struct {
        const char* lang;
        const char* text;
    } cases[] = {
        {"en",
         "2 image(s) processed.\n1 skipped (already exist, overwrite disabled).\n2 failed.\n"
         "Output: /out\n\nErrors:\na.png : bad\nb.png : worse"},
        {"fr",
         "2 image(s) traitée(s).\n1 ignorée(s) (déjà existantes, option écraser désactivée).\n"
         "2 échec(s).\nDestination : /out\n\nErreurs :\na.png : bad\nb.png : worse"},
    };
    for (const auto& c : cases) {
        set_lang(c.lang);
        EXPECT_EQ(run_summary(figures), c.text) << c.lang;
    }
}

TEST_F(Summary, LeavesOutWhatDidNotHappenAndCutsTheErrorLinesWhenAsked) {
    set_lang("en");
    // Zero counts get no line at all, and with no errors the text ends at the destination without
    // a trailing newline or an "Errors" heading.
    EXPECT_EQ(run_summary(report_of(3, 0, {}, "/out", false, 3)),
              "3 image(s) processed.\nOutput: /out");
    std::vector<std::string> lines;
    for (int i = 1; i <= 12; ++i)
        lines.push_back("f" + std::to_string(i) + ".png : bad");
    const RunReport many = report_of(0, 0, lines, "/out", false, 12);
    const std::string cut = run_summary(many, 10);
    // With a limit of 10 out of 12 error lines, f10 is the last one kept and f11 the first one
    // dropped. The leading newline in the search shows that f10 starts a line of its own.
    EXPECT_NE(cut.find("\nf10.png : bad"), std::string::npos);
    EXPECT_EQ(cut.find("f11.png"), std::string::npos);
    // Without the second argument nothing is cut, so the twelfth line is still there.
    EXPECT_NE(run_summary(many).find("\nf12.png : bad"), std::string::npos);
}

TEST_F(Summary, TheFilesLargerThanTheirSourceAreCountedAfterTheDestination) {
    RunReport figures = report_of(4, 0, {"a.png : bad"}, "/out", false, 5);
    // The count is set on the finished report. These files are among the 4 written ones, so the
    // other figures stay as they are: 4 written and 1 failed still make 5.
    figures.larger = 3;
    const struct {
        const char* lang;
        const char* text;
    } cases[] = {
        {"en",
         "4 image(s) processed.\n1 failed.\nOutput: /out\n"
         "3 larger than the original, left as encoded.\n\nErrors:\na.png : bad"},
        {"fr",
         "4 image(s) traitée(s).\n1 échec(s).\nDestination : /out\n"
         "3 plus lourde(s) que l'original, laissée(s) telle(s) quelle(s).\n\nErreurs :\n"
         "a.png : bad"},
    };
    for (const auto& c : cases) {
        set_lang(c.lang);
        EXPECT_EQ(run_summary(figures), c.text) << c.lang;
    }
    // None larger: the summary as without the option.
    set_lang("en");
    // The search is for an English word, so the language has to be English here; in French the
    // check would pass whatever the summary held.
    figures.larger = 0;
    EXPECT_EQ(run_summary(figures).find("larger"), std::string::npos);
}

TEST_F(Summary, AStoppedRunOpensWithHowFarItGot) {
    // Finished files are those written, skipped or failed.
    const RunReport figures = report_of(2, 1, {"c.png : bad"}, "/out", true, 9);
    set_lang("en");
    // 2 written, 1 skipped and 1 failed give 4 finished files out of 9. The substr keeps what
    // stands before the first newline.
    EXPECT_EQ(run_summary(figures).substr(0, run_summary(figures).find('\n')),
              "Stopped after 4 of 9 image(s).");
    // Past that first line, a stopped run must read exactly like a completed one with the same
    // figures, so the second report differs only in its stopped flag.
    EXPECT_EQ(run_summary(figures).substr(run_summary(figures).find('\n') + 1),
              run_summary(report_of(2, 1, {"c.png : bad"}, "/out", false, 9)));
    set_lang("fr");
    // rfind with position 0 can match only at the start, so a result of 0 means "starts with".
    EXPECT_EQ(
        run_summary(figures).rfind("Arrêté après 4 image(s) sur 9.\n2 image(s) traitée(s).", 0),
        0u);
}

TEST_F(Summary, FormatsTheMaximumSizeSkippedAreNamedOnceOnTheFirstLine) {
    const struct {
        const char* lang;
        std::vector<std::string> formats;
        const char* first;
    } cases[] = {
        {"en", {"PNG"}, "The maximum size does not apply to PNG."},
        {"fr", {"PNG"}, "La taille maximale ne s'applique pas au PNG."},
        {"en", {"PNG", "GIF"}, "The maximum size does not apply to PNG and GIF."},
        {"fr",
         {"PNG", "TIFF", "GIF"},
         "La taille maximale ne s'applique pas au PNG, au TIFF et au GIF."},
    };
    for (const auto& c : cases) {
        set_lang(c.lang);
        // The run is a stopped one on purpose: its summary already opens with the "Stopped after"
        // line, and the note on formats must still come before it.
        RunReport figures = report_of(1, 0, {}, "/out", true, 2);
        const std::string without = run_summary(figures);
        figures.max_size_ignored = c.formats;
        // Comparing the whole text, not just its start, shows that the note adds one line and
        // changes nothing below it.
        EXPECT_EQ(run_summary(figures), c.first + std::string("\n") + without) << c.lang;
    }
}

TEST_F(Summary, NamesAndTheDestinationShowNothingATerminalActsOn) {
    set_lang("en");
    // The run escapes the names it reports; a line or a destination from anywhere else is escaped
    // here.
    RunReport figures = report_of(0, 0, {}, "/out\xe2\x80\xae\x9b", false, 1);
    // The name holds an escape sequence that clears a terminal, and the reason holds a newline.
    // The newline must come out as a backslash and an n, so that one failure stays on one line.
    figures.failures.push_back(
        {"a\x1b[2Jb.png", {FailureKind::cannot_decode, {{"e", "bad\nline"}}}});
    EXPECT_EQ(run_summary(figures),
              "0 image(s) processed.\n1 failed.\nOutput: /out\\xe2\\x80\\xae\\x9b\n\nErrors:\n"
              "a\\x1b[2Jb.png : cannot decode: bad\\nline");
}

TEST_F(Summary, TheUnreachableSizeLineHasBothLanguages) {
    const TextValues values = {{"limit", "300 KB"}, {"size", "412 KB"}, {"quality", "10"}};
    set_lang("en");
    EXPECT_EQ(t("max_size_unreachable", values), "cannot reach 300 KB: 412 KB at quality 10");
    set_lang("fr");
    // The unit is itself a text of the table, "KB" in English and "Ko" in French, so it is looked
    // up after the language is set.
    EXPECT_EQ(t("max_size_unreachable", {{"limit", "300 " + t("max_size_kb")},
                                         {"size", "412 " + t("max_size_kb")},
                                         {"quality", "10"}}),
              "impossible d'atteindre 300 Ko : 412 Ko en qualité 10");
}

}  // namespace
}  // namespace tolvane
