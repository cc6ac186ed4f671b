#pragma once

#include "core/job_settings.h"
#include "core/run/entry_result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvane {

// A message between a run and one of its worker processes that does not read: the other side is
// not this program, or ended in the middle of a message.
class LaneProtocolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The messages a run and its worker processes exchange over pipes: a kind and fields, each field
// its length then its bytes, so that a name that is not UTF-8 goes through as it is.
class MessageWriter {
  public:
    explicit MessageWriter(std::string_view kind) { text(kind); }
    MessageWriter& text(std::string_view value);
    MessageWriter& number(uint64_t value);
    MessageWriter& integer(int64_t value);
    MessageWriter& flag(bool value) { return number(value ? 1 : 0); }
    MessageWriter& share(double value);
    // The message framed for the pipe.
    std::string framed() const;

  private:
    std::string body_;
};

class MessageReader {
  public:
    explicit MessageReader(std::string body);
    const std::string& kind() const { return kind_; }
    // Each throws LaneProtocolError when the field is missing or is not of its type.
    std::string text();
    uint64_t number();
    int64_t integer();
    bool flag() { return number() != 0; }
    double share();
    // A count of items that follow, each at least one field: never more than the fields left.
    size_t count();

  private:
    std::string_view field();
    std::string body_;
    size_t at_ = 0;
    std::string kind_;
};

// The largest message taken: a listing of a million names fits; a stream that declares more is
// not this program's.
inline constexpr uint64_t MAX_LANE_MESSAGE = 1ull << 30;

// Whole messages read from a pipe by `read` (which gives at most the bytes asked for, 0 at the
// end). Not thread-safe: one reader per pipe.
class MessageStream {
  public:
    explicit MessageStream(std::function<size_t(char*, size_t)> read) : read_(std::move(read)) {}
    // The next message; nothing at the end of the stream between messages. Throws
    // LaneProtocolError for a stream that ends inside a message or does not read.
    std::optional<MessageReader> next();

  private:
    bool fill();  // more bytes into the buffer; false at the end
    std::function<size_t(char*, size_t)> read_;
    std::string buffer_;
    size_t at_ = 0;
};

void write_fields(MessageWriter& message, const JobSettings::Fields& fields);
JobSettings::Fields read_fields(MessageReader& message);

void write_result(MessageWriter& message, const EntryResult& result);
EntryResult read_result(MessageReader& message);

}  // namespace tolvane
