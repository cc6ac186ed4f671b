/*
 * Turns settings, results and plain values into length-prefixed text and back, and cuts a byte
 * stream into such messages. A MessageWriter gathers fields behind the message's kind and frames
 * the whole with its own length; MessageStream finds that frame again and hands its body to a
 * MessageReader, which takes the fields in the order they were written. Fields carry no names, so
 * each write function and its read function must keep the same sequence. Input that breaks the
 * format ends in a LaneProtocolError.
 */
#include "core/run/lane_messages.h"

#include <charconv>
#include <cstring>

namespace tolvane {

namespace {

void append_length(std::string& out, size_t length) {
    out += std::to_string(length);
    out += ':';
}

// A decimal length ended by ':' at `at`, advancing past it.
uint64_t read_length(std::string_view bytes, size_t& at) {
    const size_t colon = bytes.find(':', at);
    // Nineteen digits fit a uint64_t whatever they are, so the length cannot overflow below. An
    // empty length (":abc") is refused here, and one such as "1x:" by the check that parsing
    // stopped exactly at the colon.
    if (colon == std::string_view::npos || colon == at || colon - at > 19)
        throw LaneProtocolError("a message field has no length");
    uint64_t length = 0;
    const auto [end, error] = std::from_chars(bytes.data() + at, bytes.data() + colon, length);
    if (error != std::errc() || end != bytes.data() + colon)
        throw LaneProtocolError("a message field's length does not read");
    at = colon + 1;
    return length;
}

FailureKind kind_of_key(std::string_view key) {
    for (FailureKind kind : all_failure_kinds()) {
        if (failure_key(kind) == key)
            return kind;
    }
    throw LaneProtocolError("a failure of an unknown kind");
}

// The kind travels as its key, which kind_of_key looks up on the other side. The number of values
// goes before the pairs, because read_failed learns from it how many to take.
void write_failed(MessageWriter& message, const FailedEntry& entry) {
    message.text(entry.name).text(failure_key(entry.failure.kind)).flag(entry.one_output);
    message.number(entry.failure.values.size());
    for (const auto& [placeholder, value] : entry.failure.values)
        message.text(placeholder).text(value);
}

FailedEntry read_failed(MessageReader& message) {
    FailedEntry entry;
    entry.name = message.text();
    entry.failure.kind = kind_of_key(message.text());
    entry.one_output = message.flag();
    for (size_t i = message.count(); i > 0; --i) {
        // The placeholder is read in a statement of its own: in a single assignment the right side
        // is evaluated first, which would take the value for the placeholder.
        std::string placeholder = message.text();
        entry.failure.values[std::move(placeholder)] = message.text();
    }
    return entry;
}

}  // namespace

// The length counts bytes, so a value may itself hold ':' or digits: "a:b" becomes "3:a:b", and an
// empty value "0:".
MessageWriter& MessageWriter::text(std::string_view value) {
    append_length(body_, value.size());
    body_.append(value);
    return *this;
}

MessageWriter& MessageWriter::number(uint64_t value) {
    return text(std::to_string(value));
}

MessageWriter& MessageWriter::integer(int64_t value) {
    return text(std::to_string(value));
}

MessageWriter& MessageWriter::share(double value) {
    // In millionths: a share needs no more, and an integer reads the same in every locale.
    const double clamped = value < 0 ? 0 : value > 1 ? 1 : value;
    // Adding a half before the cast rounds to the nearest millionth: 0.1234567 gives 123457, where
    // truncating would give 123456.
    return number(static_cast<uint64_t>(clamped * 1e6 + 0.5));
}

// The frame is one more length around the body: a message of kind "go" with no fields has the body
// "2:go" and is sent as "4:2:go".
std::string MessageWriter::framed() const {
    std::string out;
    append_length(out, body_.size());
    out += body_;
    return out;
}

// The kind is the first field, so it is taken at once and later reads start at the message's own
// fields. An empty body throws here.
MessageReader::MessageReader(std::string body) : body_(std::move(body)) {
    kind_ = text();
}

std::string_view MessageReader::field() {
    const std::string_view bytes(body_);
    const uint64_t length = read_length(bytes, at_);
    // Compares with the bytes left instead of adding to at_, since a huge declared length could
    // wrap the sum around and pass.
    if (length > bytes.size() - at_)
        throw LaneProtocolError("a message field runs past its message");
    const std::string_view value = bytes.substr(at_, length);
    at_ += length;
    return value;
}

std::string MessageReader::text() {
    if (at_ >= body_.size())
        throw LaneProtocolError("a message ends before its fields");
    return std::string(field());
}

namespace {

// A whole number written by MessageWriter: digits (and for a signed one a minus) and nothing else.
template <typename Number>
Number number_of(const std::string& digits) {
    Number value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requiring the parse to reach the end refuses trailing characters; from_chars itself takes no
    // leading space or plus sign, and no minus for an unsigned number.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw LaneProtocolError("a message's number does not read");
    return value;
}

}  // namespace

uint64_t MessageReader::number() {
    return number_of<uint64_t>(text());
}

int64_t MessageReader::integer() {
    return number_of<int64_t>(text());
}

double MessageReader::share() {
    const uint64_t millionths = number();
    if (millionths > 1'000'000)
        throw LaneProtocolError("a share above the whole");
    return static_cast<double>(millionths) / 1e6;
}

size_t MessageReader::count() {
    // Reading the count moves at_ past it, so the limit below covers what follows: with 10 bytes
    // left, at most 5 items are accepted. Callers can loop on the result without a false count
    // running far.
    const uint64_t items = number();
    // Each field takes at least two bytes ("0:"): a count above that is no count of this message.
    if (items > (body_.size() - at_) / 2)
        throw LaneProtocolError("a message counts more items than it holds");
    return static_cast<size_t>(items);
}

bool MessageStream::fill() {
    // Drops the bytes already consumed before reading more, so the buffer does not grow over a
    // long stream. This moves the unread bytes to the front: a position kept from before a call to
    // fill no longer holds, while distances from at_ do.
    if (at_ > 0) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    char chunk[65536];
    const size_t got = read_(chunk, sizeof chunk);
    if (got == 0)
        return false;
    buffer_.append(chunk, got);
    return true;
}

std::optional<MessageReader> MessageStream::next() {
    // The length, read as its digits arrive.
    for (;;) {
        const size_t colon = buffer_.find(':', at_);
        if (colon != std::string::npos)
            break;
        if (buffer_.size() - at_ > 20)
            throw LaneProtocolError("a message has no length");
        if (!fill()) {
            // An end with nothing unread falls between two messages and is a normal close;
            // leftover bytes mean a message was cut off.
            if (buffer_.size() == at_)
                return std::nullopt;
            throw LaneProtocolError("the stream ends inside a message");
        }
    }
    size_t at = at_;
    const uint64_t length = read_length(buffer_, at);
    // Checked before the body is gathered, so that a false length does not make the loop below
    // buffer without limit.
    if (length > MAX_LANE_MESSAGE)
        throw LaneProtocolError("a message longer than any this program sends");
    at_ = at;
    // Bytes beyond this message may arrive in the same chunk; they stay in the buffer, and the
    // next call starts with them.
    while (buffer_.size() - at_ < length) {
        if (!fill())
            throw LaneProtocolError("the stream ends inside a message");
    }
    std::string body = buffer_.substr(at_, length);
    at_ += length;
    return MessageReader(std::move(body));
}

// The order here is the format: a setting added or moved must change at the same place in
// read_fields, or the fields after it are read as the wrong settings.
void write_fields(MessageWriter& message, const JobSettings::Fields& fields) {
    message.text(fields.mode)
        .text(fields.percent)
        .text(fields.max_width)
        .text(fields.max_height)
        .text(fields.exact_width)
        .text(fields.exact_height)
        .text(fields.out_format)
        .integer(fields.quality)
        .text(fields.bg_color)
        .text(fields.suffix)
        .flag(fields.overwrite)
        .flag(fields.no_enlarge)
        .flag(fields.keep_dates)
        .text(fields.metadata)
        .flag(fields.recursive)
        .text(fields.max_file_size)
        .number(fields.extra_outputs.size());
    for (const std::string& output : fields.extra_outputs)
        message.text(output);
    message.text(fields.anchor).flag(fields.never_larger).text(fields.dpi);
}

JobSettings::Fields read_fields(MessageReader& message) {
    JobSettings::Fields fields;
    fields.mode = message.text();
    fields.percent = message.text();
    fields.max_width = message.text();
    fields.max_height = message.text();
    fields.exact_width = message.text();
    fields.exact_height = message.text();
    fields.out_format = message.text();
    fields.quality = static_cast<int>(message.integer());
    fields.bg_color = message.text();
    fields.suffix = message.text();
    fields.overwrite = message.flag();
    fields.no_enlarge = message.flag();
    fields.keep_dates = message.flag();
    fields.metadata = message.text();
    fields.recursive = message.flag();
    fields.max_file_size = message.text();
    for (size_t i = message.count(); i > 0; --i)
        fields.extra_outputs.push_back(message.text());
    fields.anchor = message.text();
    fields.never_larger = message.flag();
    fields.dpi = message.text();
    return fields;
}

void write_result(MessageWriter& message, const EntryResult& result) {
    const SourceRecord& record = result.record;
    message.number(static_cast<uint64_t>(record.outcome))
        .integer(record.width_in)
        .integer(record.height_in)
        .text(record.error)
        .number(record.outputs.size());
    for (const OutputRecord& output : record.outputs)
        message.text(output.path).number(output.bytes).integer(output.width).integer(output.height);
    // The flag tells the reader whether a failure's fields follow; without it the next count would
    // be taken for the start of one.
    message.flag(result.error.has_value());
    if (result.error)
        write_failed(message, *result.error);
    message.number(result.output_errors.size());
    for (const FailedEntry& failed : result.output_errors)
        write_failed(message, failed);
    message.text(result.weight.type)
        .number(result.weight.bytes)
        .number(result.weight.pixels)
        .flag(result.weight.failed)
        .number(result.bytes_written)
        .flag(result.larger)
        .number(result.max_size_ignored.size());
    for (const std::string& title : result.max_size_ignored)
        message.text(title);
    message.integer(result.extra_outputs)
        .integer(result.outputs_written)
        .integer(result.outputs_skipped)
        .integer(result.outputs_failed);
}

EntryResult read_result(MessageReader& message) {
    EntryResult result;
    SourceRecord& record = result.record;
    const uint64_t outcome = message.number();
    // Checked before the cast, so that no value above stopped becomes an outcome. An outcome
    // numbered after stopped would be refused here until this bound is raised.
    if (outcome > static_cast<uint64_t>(SourceOutcome::stopped))
        throw LaneProtocolError("an entry of an unknown outcome");
    record.outcome = static_cast<SourceOutcome>(outcome);
    record.width_in = static_cast<int>(message.integer());
    record.height_in = static_cast<int>(message.integer());
    record.error = message.text();
    // count promises only one field per item, while an output takes four; a count too high for
    // that ends in text() throwing when the fields run out.
    for (size_t i = message.count(); i > 0; --i) {
        OutputRecord output;
        output.path = message.text();
        output.bytes = message.number();
        output.width = static_cast<int>(message.integer());
        output.height = static_cast<int>(message.integer());
        record.outputs.push_back(std::move(output));
    }
    if (message.flag())
        result.error = read_failed(message);
    for (size_t i = message.count(); i > 0; --i)
        result.output_errors.push_back(read_failed(message));
    result.weight.type = message.text();
    result.weight.bytes = message.number();
    result.weight.pixels = message.number();
    result.weight.failed = message.flag();
    result.bytes_written = message.number();
    result.larger = message.flag();
    for (size_t i = message.count(); i > 0; --i)
        result.max_size_ignored.push_back(message.text());
    result.extra_outputs = static_cast<int>(message.integer());
    result.outputs_written = static_cast<int>(message.integer());
    result.outputs_skipped = static_cast<int>(message.integer());
    result.outputs_failed = static_cast<int>(message.integer());
    return result;
}

}  // namespace tolvane
