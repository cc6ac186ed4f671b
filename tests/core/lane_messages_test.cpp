/*
 * Checks that what MessageWriter writes comes back unchanged through MessageStream and
 * MessageReader, and that damaged bytes are refused with LaneProtocolError. A message is a decimal
 * byte count, a colon and a body; the body is a row of fields framed the same way, the first of
 * them the kind. Helpers build a result and a set of settings, frame them, and hand the bytes to a
 * stream through a scripted read function, so that a read can end in the middle of a length or a
 * field. Fields carry no names, so a test has to take them in the order in which they were
 * written. The round trips come first, then the tests that cut, alter or extend the bytes.
 */
#include "core/run/lane_messages.h"
#include "core/failure.h"
#include "core/job_settings.h"
#include "core/run/entry_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tolvane;
using namespace std::string_literals;

namespace {

// Bytes a name may hold on a disk that are no UTF-8 text: an invalid byte, a NUL inside, a
// newline and letters outside ASCII.
const std::string ODD = "\xff"s + "a\0b\n"s + "\xc3\x89t\xc3\xa9"s;

// How many bytes a pipe's read gives at a time in the tests; 0 stands for as many as asked.
const std::vector<size_t> READ_STEPS = {1, 2, 7, 0};

// A pipe's read over `bytes`, giving at most `step` bytes a call, then 0 at the end.
std::function<size_t(char*, size_t)> feed(std::string bytes, size_t step) {
    auto source = std::make_shared<std::string>(std::move(bytes));
    // The position sits behind a shared pointer because the lambda is not mutable and
    // std::function may be copied: every copy goes on from the same place.
    auto at = std::make_shared<size_t>(0);
    return [source, at, step](char* buffer, size_t size) {
        // The position never passes the size, so the subtraction cannot wrap; once all is given it
        // yields 0, which is the end of the stream. Five bytes at a step of 2 come as 2, 2, 1,
        // then 0.
        size_t given = std::min(size, source->size() - *at);
        if (step != 0)
            given = std::min(given, step);
        std::memcpy(buffer, source->data() + *at, given);
        *at += given;
        return given;
    };
}

// A pipe that gives `start`, then `filler` without end: a reader that waits for the end of what
// it was told is coming reads too far, which fails the test with an error of another type.
std::function<size_t(char*, size_t)> endless_feed(std::string start, char filler) {
    // A little over a million bytes. The count is checked before a read is served, so the total
    // may pass this by one read before the next call throws.
    constexpr size_t TOO_FAR = size_t{1} << 20;
    auto given = std::make_shared<size_t>(0);
    return [start = std::move(start), filler, given](char* buffer, size_t size) {
        if (*given > TOO_FAR)
            throw std::logic_error("the stream was read far past any bounded message");
        // The template argument is spelled out because 4096 is an int and std::min needs one type.
        // A larger request gets a short read, as a pipe may give.
        const size_t count = std::min<size_t>(size, 4096);
        for (size_t i = 0; i < count; ++i) {
            // The index counts from the start of the whole stream, not of this buffer, so `start`
            // comes out whole even when it is spread over several reads.
            const size_t at = *given + i;
            buffer[i] = at < start.size() ? start[at] : filler;
        }
        *given += count;
        return count;
    };
}

// Frames bytes by hand, apart from MessageWriter, so that tests can build bodies the writer would
// not: "done" gives "4:done" and an empty string gives "0:". The length counts bytes, not letters.
std::string field(const std::string& bytes) {
    return std::to_string(bytes.size()) + ":" + bytes;
}

// Drops the outer length, since a MessageReader is built from the body alone. The length is all
// digits, so the first colon ends it: "10:4:done2:17" gives "4:done2:17".
std::string body_of(const MessageWriter& message) {
    const std::string framed = message.framed();
    return framed.substr(framed.find(':') + 1);
}

// Every message of `bytes`, read `step` bytes at a time, until the end.
std::vector<MessageReader> read_all(const std::string& bytes, size_t step) {
    MessageStream stream(feed(bytes, step));
    std::vector<MessageReader> messages;
    // An error from next() leaves this function at once and the messages gathered so far are lost,
    // so a good message before a broken one does not reach the caller.
    while (std::optional<MessageReader> message = stream.next())
        messages.push_back(std::move(*message));
    return messages;
}

FailedEntry failed_entry(const std::string& name, FailureKind kind, bool one_output) {
    FailedEntry entry;
    entry.name = name;
    entry.failure.kind = kind;
    // The odd bytes stand once as a value and once as a key, and one value is empty, so both
    // halves of a pair are tested.
    entry.failure.values = {{"e", "first " + ODD}, {ODD, ""}};
    entry.one_output = one_output;
    return entry;
}

// A result with every field away from its default. Its name and listed size are not in it: the
// run knows those by the entry's index.
EntryResult full_result() {
    // Kinds are picked from the end, the middle and the start of the list, so the errors below
    // don't depend on the name of any one kind.
    const std::vector<FailureKind>& kinds = all_failure_kinds();
    EntryResult result;
    result.record.outcome = SourceOutcome::failed;
    // AMalformedStreamIsAProtocolError looks for this number's field, "5:40001", in the written
    // message; a change here must be made there too.
    result.record.width_in = 40001;
    result.record.height_in = -3;
    result.record.error = "cannot read " + ODD;
    // The extremes of the unsigned and signed types, a negative number and an empty path would
    // show a field that is narrowed, loses its sign or is dropped when empty.
    result.record.outputs = {{"sub/" + ODD + ".webp", std::numeric_limits<uint64_t>::max(), 1, 2},
                             {"", 0, std::numeric_limits<int>::max(), -7}};
    result.error = failed_entry(ODD, kinds.back(), false);
    result.output_errors = {failed_entry(ODD + "_thumb.png", kinds[kinds.size() / 2], true),
                            failed_entry("b.jpg", kinds.front(), true)};
    // Both numbers need more than 32 bits, so a narrower type anywhere on the way would change
    // them.
    result.weight = {"tif" + ODD, uint64_t{1} << 40, 123456789012ull, true};
    // One less than the largest value, to differ from the first output's size: two fields read in
    // each other's place would then show.
    result.bytes_written = std::numeric_limits<uint64_t>::max() - 1;
    result.larger = true;
    result.max_size_ignored = {"PNG " + ODD, ""};
    result.extra_outputs = 2;
    result.outputs_written = 1;
    result.outputs_skipped = 3;
    // This is the last field written, and AMalformedStreamIsAProtocolError relies on the message
    // ending in "2:-1".
    result.outputs_failed = -1;
    return result;
}

// The texts are carried, not interpreted: a mode with odd bytes or a height with a newline must
// arrive as it was sent, whether or not a job could use it.
JobSettings::Fields full_fields() {
    JobSettings::Fields fields;
    fields.mode = "exact" + ODD;
    fields.percent = "12.5";
    fields.max_width = "";
    fields.max_height = ODD;
    fields.exact_width = "7";
    fields.exact_height = "9\n";
    fields.out_format = "webp";
    fields.quality = -12;
    fields.bg_color = "#00ff00";
    fields.suffix = "_" + ODD;
    fields.overwrite = true;
    fields.no_enlarge = true;
    fields.keep_dates = true;
    fields.metadata = "keep";
    fields.recursive = true;
    fields.max_file_size = "300 KB";
    fields.extra_outputs = {"_thumb:" + ODD, "", "x"};
    fields.anchor = "top-left";
    fields.never_larger = true;
    fields.dpi = "300";
    return fields;
}

void expect_same(const FailedEntry& got, const FailedEntry& sent) {
    EXPECT_EQ(got.name, sent.name);
    EXPECT_EQ(got.failure.kind, sent.failure.kind);
    EXPECT_EQ(got.failure.values, sent.failure.values);
    EXPECT_EQ(got.one_output, sent.one_output);
}

// A new field of EntryResult needs a line here and a value in full_result(), or its loss on the
// way goes unnoticed.
void expect_same(const EntryResult& got, const EntryResult& sent) {
    EXPECT_EQ(got.record.outcome, sent.record.outcome);
    EXPECT_EQ(got.record.width_in, sent.record.width_in);
    EXPECT_EQ(got.record.height_in, sent.record.height_in);
    EXPECT_EQ(got.record.error, sent.record.error);
    // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(got.record.outputs.size(), sent.record.outputs.size());
    for (size_t i = 0; i < sent.record.outputs.size(); ++i) {
        EXPECT_EQ(got.record.outputs[i].path, sent.record.outputs[i].path);
        EXPECT_EQ(got.record.outputs[i].bytes, sent.record.outputs[i].bytes);
        EXPECT_EQ(got.record.outputs[i].width, sent.record.outputs[i].width);
        EXPECT_EQ(got.record.outputs[i].height, sent.record.outputs[i].height);
    }
    // Once both sides are known to agree, testing `sent` alone is enough to dereference both.
    ASSERT_EQ(got.error.has_value(), sent.error.has_value());
    if (sent.error)
        expect_same(*got.error, *sent.error);
    ASSERT_EQ(got.output_errors.size(), sent.output_errors.size());
    for (size_t i = 0; i < sent.output_errors.size(); ++i)
        expect_same(got.output_errors[i], sent.output_errors[i]);
    EXPECT_EQ(got.weight.type, sent.weight.type);
    EXPECT_EQ(got.weight.bytes, sent.weight.bytes);
    EXPECT_EQ(got.weight.pixels, sent.weight.pixels);
    EXPECT_EQ(got.weight.failed, sent.weight.failed);
    EXPECT_EQ(got.bytes_written, sent.bytes_written);
    EXPECT_EQ(got.larger, sent.larger);
    EXPECT_EQ(got.max_size_ignored, sent.max_size_ignored);
    EXPECT_EQ(got.extra_outputs, sent.extra_outputs);
    EXPECT_EQ(got.outputs_written, sent.outputs_written);
    EXPECT_EQ(got.outputs_skipped, sent.outputs_skipped);
    EXPECT_EQ(got.outputs_failed, sent.outputs_failed);
}

void expect_same(const JobSettings::Fields& got, const JobSettings::Fields& sent) {
    EXPECT_EQ(got.mode, sent.mode);
    EXPECT_EQ(got.percent, sent.percent);
    EXPECT_EQ(got.max_width, sent.max_width);
    EXPECT_EQ(got.max_height, sent.max_height);
    EXPECT_EQ(got.exact_width, sent.exact_width);
    EXPECT_EQ(got.exact_height, sent.exact_height);
    EXPECT_EQ(got.out_format, sent.out_format);
    EXPECT_EQ(got.quality, sent.quality);
    EXPECT_EQ(got.bg_color, sent.bg_color);
    EXPECT_EQ(got.suffix, sent.suffix);
    EXPECT_EQ(got.overwrite, sent.overwrite);
    EXPECT_EQ(got.no_enlarge, sent.no_enlarge);
    EXPECT_EQ(got.keep_dates, sent.keep_dates);
    EXPECT_EQ(got.metadata, sent.metadata);
    EXPECT_EQ(got.recursive, sent.recursive);
    EXPECT_EQ(got.max_file_size, sent.max_file_size);
    EXPECT_EQ(got.extra_outputs, sent.extra_outputs);
    EXPECT_EQ(got.anchor, sent.anchor);
    EXPECT_EQ(got.never_larger, sent.never_larger);
    EXPECT_EQ(got.dpi, sent.dpi);
}

MessageWriter result_message(const EntryResult& result) {
    MessageWriter message("done");
    // The number goes ahead of the result and read_result does not take it, so a reader of this
    // message has to call number() first.
    message.number(17);
    write_result(message, result);
    return message;
}

// Three messages in a row: the settings, a result and a share, as a worker's pipe carries them.
std::string three_messages() {
    MessageWriter settings("init" + ODD);
    write_fields(settings, full_fields());
    MessageWriter share("advanced");
    // The last two shares lie outside 0 to 1 on purpose; they are to arrive as 1.0 and 0.0.
    share.number(0).share(0.25).share(7.0).share(-1.0);
    return settings.framed() + result_message(full_result()).framed() + share.framed();
}

}  // namespace

TEST(LaneMessages, MessagesComeBackFieldForFieldInOrderWhateverTheReadsGive) {
    const std::string stream = three_messages();
    for (const size_t step : READ_STEPS) {
        SCOPED_TRACE("read step " + std::to_string(step));
        std::vector<MessageReader> messages = read_all(stream, step);
        // Stops the test here if a message is missing, before the indexing below.
        ASSERT_EQ(messages.size(), 3u);

        EXPECT_EQ(messages[0].kind(), "init" + ODD);
        expect_same(read_fields(messages[0]), full_fields());

        // Asking for the kind uses up no field: other tests go straight to number() on the same
        // kind of message.
        EXPECT_EQ(messages[1].kind(), "done");
        EXPECT_EQ(messages[1].number(), 17u);
        expect_same(read_result(messages[1]), full_result());

        EXPECT_EQ(messages[2].kind(), "advanced");
        EXPECT_EQ(messages[2].number(), 0u);
        EXPECT_DOUBLE_EQ(messages[2].share(), 0.25);
        EXPECT_DOUBLE_EQ(messages[2].share(), 1.0);  // what is sent is clamped to the whole
        EXPECT_DOUBLE_EQ(messages[2].share(), 0.0);
        EXPECT_THROW(messages[2].text(), LaneProtocolError);  // nothing past the last field
    }
}

TEST(LaneMessages, TheEndOfTheStreamStaysTheEnd) {
    MessageStream stream(feed(three_messages(), 0));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stream.next().has_value());
    EXPECT_FALSE(stream.next().has_value());
    // Asked again after the end, the stream must answer the same way and not report a cut message.
    EXPECT_FALSE(stream.next().has_value());
}

// An end before the first byte of a length is a proper end. An end after even one byte of it is an
// error, as EveryCutOfAMessageIsRefused checks.
TEST(LaneMessages, AnEmptyStreamGivesNothing) {
    for (const size_t step : READ_STEPS) {
        MessageStream stream(feed("", step));
        EXPECT_FALSE(stream.next().has_value());
    }
}

TEST(LaneMessages, EveryOutcomeAndFailureKindComesBack) {
    // The outcomes are listed by hand, so a new one must be added here; the failure kinds below
    // come from all_failure_kinds() and follow that list by themselves.
    for (const SourceOutcome outcome : {SourceOutcome::written, SourceOutcome::skipped,
                                        SourceOutcome::failed, SourceOutcome::stopped}) {
        EntryResult result;
        result.record.outcome = outcome;
        MessageReader reader(body_of(result_message(result)));
        reader.number();
        EXPECT_EQ(read_result(reader).record.outcome, outcome);
    }
    for (const FailureKind kind : all_failure_kinds()) {
        SCOPED_TRACE(std::string(failure_key(kind)));
        EntryResult result;
        result.error = failed_entry("a.jpg", kind, false);
        result.output_errors = {failed_entry("b.jpg", kind, true)};
        MessageReader reader(body_of(result_message(result)));
        reader.number();
        const EntryResult got = read_result(reader);
        ASSERT_TRUE(got.error.has_value());
        EXPECT_EQ(got.error->failure.kind, kind);
        ASSERT_EQ(got.output_errors.size(), 1u);
        EXPECT_EQ(got.output_errors[0].failure.kind, kind);
    }
}

// number() reads unsigned and integer() signed 64-bit values, and each text is tried with both,
// since the two ranges overlap only in part.
TEST(LaneMessages, NumbersReadOnlyAsDecimalDigitsInTheirRange) {
    struct Case {
        std::string digits;
        std::optional<uint64_t> number;  // nothing: the field must be refused
        std::optional<int64_t> integer;
    };
    // The first rows stand on the edges: 18446744073709551615 is the largest unsigned value but
    // too large for a signed one, and one more fits neither. The later rows hold what lenient
    // parsers let through, such as a plus sign, spaces or trailing text. The last is two bytes
    // long, and its NUL would be lost on a parser that stops there.
    const Case cases[] = {
        {"0", 0, 0},
        {"18446744073709551615", std::numeric_limits<uint64_t>::max(), std::nullopt},
        {"9223372036854775807", 9223372036854775807ull, std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<int64_t>::min()},
        {"-1", std::nullopt, -1},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1a", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"1\0"s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("digits '" + c.digits + "'");
        const std::string body = field("k") + field(c.digits);
        // Each call gets a reader of its own, because reading a field moves past it. For "-1" the
        // body is "1:k2:-1".
        MessageReader as_number(body);
        if (c.number)
            EXPECT_EQ(as_number.number(), *c.number);
        else
            EXPECT_THROW(as_number.number(), LaneProtocolError);
        MessageReader as_integer(body);
        if (c.integer)
            EXPECT_EQ(as_integer.integer(), *c.integer);
        else
            EXPECT_THROW(as_integer.integer(), LaneProtocolError);
    }
}

TEST(LaneMessages, ACountOrAShareBeyondWhatCanBeIsRefused) {
    // Two empty fields follow: a count of two fits, three does not.
    MessageReader fits(field("k") + field("2") + "0:0:");
    // The shortest field, "0:", takes two bytes, so the four bytes left can hold two fields at
    // most.
    EXPECT_EQ(fits.count(), 2u);
    MessageReader beyond(field("k") + field("3") + "0:0:");
    EXPECT_THROW(beyond.count(), LaneProtocolError);
    // Reserving room for such a count before checking it would end in a length or allocation
    // error, not in a LaneProtocolError.
    MessageReader huge(field("k") + field("18446744073709551615") + "0:0:");
    EXPECT_THROW(huge.count(), LaneProtocolError);

    // A share travels as a whole number, with 1000000 for the whole. The writer clamps what it is
    // given, but the reader refuses anything above.
    MessageReader whole(field("k") + field("1000000"));
    EXPECT_DOUBLE_EQ(whole.share(), 1.0);
    MessageReader above(field("k") + field("1000001"));
    EXPECT_THROW(above.share(), LaneProtocolError);
}

TEST(LaneMessages, AMalformedStreamIsAProtocolError) {
    // Each case is a good result message with one fault, so that it is the fault that is refused.
    const std::string good = body_of(result_message(full_result()));
    const std::string size = std::to_string(good.size());
    // Replaces the first match in a copy of the good body. The check is an EXPECT because ASSERT
    // returns no value and would not compile in a lambda that returns a string. Callers wrap the
    // result in field() to count the outer length anew, so that only the inner fault is left.
    const auto changed = [&good](const std::string& from, const std::string& to) {
        std::string body = good;
        const size_t at = body.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return body.replace(at, from.size(), to);
    };
    // One case below swaps these last four bytes, "2:-1", for "3:-1", a field that claims three
    // bytes where two are left.
    ASSERT_TRUE(good.ends_with(field("-1")));  // its last field, outputs_failed
    const std::string known_key =
        field(std::string(failure_key(full_result().error->failure.kind)));

    EntryResult beyond_stopped;
    // write_result has to pass this value on unchecked: it is the reader's refusal that is tested,
    // and an error while the cases are built would end the test.
    beyond_stopped.record.outcome = static_cast<SourceOutcome>(4);

    // The fields of a result up to its outputs' count, then a count no message this size holds.
    const std::string counted_body = field("done") + field("17") + field("0") + field("0") +
                                     field("0") + field("") + field("1000") + field("a") +
                                     field("1") + field("2") + field("3");

    struct Case {
        const char* what;
        std::string stream;
    };
    // The first cases break the outer frame, the later ones the fields inside a correct one.
    // Lengths of too many digits are padded with zeros and still spell the right value, so only
    // their number of digits is at fault. The overlarge count claims 1000 outputs with twelve
    // bytes left. In the last case "40:" promises a body that never comes.
    const Case cases[] = {
        {"cut inside the length", size.substr(0, 1)},
        {"cut inside the body", size + ":" + good.substr(0, good.size() - 1)},
        {"a length with no colon", "123456789012345678901234567890"},
        {"a length that is not digits", size + "x:" + good},
        {"a negative length", "-" + size + ":" + good},
        {"a length of too many digits", std::string(20 - size.size(), '0') + size + ":" + good},
        {"an empty message", "0:"},
        {"a field running past its message", field(good.substr(0, good.size() - 4) + "3:-1")},
        {"a field with no colon", field(changed(field("done"), "4done"))},
        {"a field's length not digits", field(changed(field("done"), "x:done"))},
        {"a field's length of too many digits",
         field(changed(field("done"), "00000000000000000004:done"))},
        {"a message of fewer fields than a result", field(field("done") + field("17"))},
        {"a number that is not digits", field(changed(field("40001"), field("4000x")))},
        {"an outcome beyond stopped", result_message(beyond_stopped).framed()},
        {"an unknown failure key", field(changed(known_key, field("failure_of_no_kind")))},
        {"a count larger than the message could hold", field(counted_body)},
        {"a good message, then a cut one", size + ":" + good + "40:"},
    };
    // Takes both steps under one check, since some faults show while the stream is split into
    // messages and others only when the fields are read.
    const auto read_results = [](const std::string& stream, size_t step) {
        for (MessageReader& message : read_all(stream, step)) {
            message.number();
            read_result(message);
        }
    };
    // The unharmed message must pass through the same function, or the refusals below would prove
    // nothing about the faults.
    EXPECT_NO_THROW(read_results(size + ":" + good, 1));
    for (const Case& c : cases) {
        for (const size_t step : READ_STEPS) {
            SCOPED_TRACE(std::string(c.what) + ", read step " + std::to_string(step));
            EXPECT_THROW(read_results(c.stream, step), LaneProtocolError);
        }
    }
}

TEST(LaneMessages, ALengthBeyondAnyMessageIsRefusedBeforeItsBody) {
    // The smallest length that must be refused. It is well formed and has its colon, so only its
    // value can be the reason.
    const std::string over = std::to_string(MAX_LANE_MESSAGE + 1) + ":";
    for (const std::string& start : {"99999999999:"s, over, "18446744073709551615:"s}) {
        SCOPED_TRACE(start);
        MessageStream stream(endless_feed(start, 'x'));
        EXPECT_THROW(stream.next(), LaneProtocolError);
    }
}

TEST(LaneMessages, ALengthThatNeverEndsIsRefusedWithoutWaitingForIt) {
    // Every byte is a digit and no colon ever comes, so the stream has to give up after a bounded
    // number of digits.
    MessageStream stream(endless_feed("", '1'));
    EXPECT_THROW(stream.next(), LaneProtocolError);
}

TEST(LaneMessages, EveryCutOfAMessageIsRefused) {
    // A worker that dies mid-write leaves any prefix of its message: none may read as a message,
    // whether the stream or the fields find the cut.
    MessageWriter settings("init");
    write_fields(settings, full_fields());
    struct Case {
        const char* what;
        MessageWriter message;
        // The two messages are read differently: a result has a number ahead of it, the settings
        // have not.
        std::function<void(MessageReader&)> read;
    };
    const Case cases[] = {
        {"a result", result_message(full_result()),
         [](MessageReader& reader) {
             reader.number();
             read_result(reader);
         }},
        {"the settings", settings, [](MessageReader& reader) { read_fields(reader); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string framed = c.message.framed();
        // Starts at 1 because no bytes at all are a proper end of the stream, and stops short of
        // the full size, which is the whole message.
        for (size_t cut = 1; cut < framed.size(); ++cut) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            EXPECT_THROW(read_all(framed.substr(0, cut), 0), LaneProtocolError);
        }
        const std::string body = body_of(c.message);
        MessageReader whole(body);
        EXPECT_NO_THROW(c.read(whole));
        // Here the outer length is out of the picture, so the fields alone must reveal the cut. It
        // starts at 0, since an empty body has no kind and is no message either.
        for (size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE("body cut at " + std::to_string(cut));
            // The reader is built inside the checked block so that a refusal counts whether it
            // comes from building it or from reading its fields.
            EXPECT_THROW(
                {
                    MessageReader reader(body.substr(0, cut));
                    c.read(reader);
                },
                LaneProtocolError);
        }
    }
}

TEST(LaneMessages, AnyChangedByteReadsOrIsAProtocolErrorNothingElse) {
    // Hostile bytes anywhere: the reader takes them or refuses them as not this program's, and
    // never throws anything else (an out-of-range substring, a length error, a bad allocation).
    const std::string framed = result_message(full_result()).framed();
    for (size_t at = 0; at < framed.size(); ++at) {
        // A colon moves the end of a length, digits change lengths and values, and the others are
        // no digits at all. Inside a text field any of them is just another byte, so a message
        // that still reads is a pass.
        for (const char byte : {':', '0', '9', 'x', '\0', '\xff'}) {
            // A fresh copy for each try, so that only one byte differs from the good message at a
            // time.
            std::string changed = framed;
            changed[at] = byte;
            try {
                for (MessageReader& message : read_all(changed, 0)) {
                    message.number();
                    read_result(message);
                }
            } catch (const LaneProtocolError&) {
            } catch (const std::exception& error) {
                // The byte is printed as a number because a NUL or 0xff would be unreadable as a
                // character; where char is signed, 0xff shows as -1.
                ADD_FAILURE() << "byte " << at << " as " << int(byte) << ": " << error.what();
            }
        }
    }
}
