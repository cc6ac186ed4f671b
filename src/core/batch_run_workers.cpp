// The lanes of a run as worker processes: the run hands each file to a lane of a worker as the
// lane asks for it, with the settings of that moment, and counts what comes back as it counts its
// own threads' results; the worker converts as a lane of this process would.
#include "batch_run.h"

#include "core/control_escapes.h"
#include "core/formats.h"
#include "core/run/lane_messages.h"
#include "core/run/vips_runtime.h"
#include "platform/child_process.h"
#include "platform/utf8_paths.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tolvane {

namespace fs = std::filesystem;

namespace {

// Said by a worker once it has read its run's first messages: a tolvane-batch of another version,
// or another program, is no worker of this run, which then keeps its lanes as threads.
constexpr uint64_t LANE_PROTOCOL = 1;

}  // namespace

void BatchRun::set_worker_program(fs::path program, std::vector<std::string> arguments) {
    worker_program_ = std::move(program);
    worker_arguments_ = std::move(arguments);
}

int BatchRun::process_count(int lanes, size_t groups, uint64_t memory_limit) const {
    if (worker_program_.empty() || lanes <= 1)
        return 1;
    if (processes_ > 0)
        return std::min(processes_.load(), lanes);
    if (lanes <= LANES_PER_PROCESS || groups < 4 * static_cast<size_t>(lanes))
        return 1;
    // Each worker's own runtime (about 18 MiB measured, beside what its files need) is not in
    // the budget: workers take no more than an eighth of it.
    constexpr uint64_t runtime_of_a_worker = uint64_t(20) << 20;
    const uint64_t affordable = memory_limit / (8 * runtime_of_a_worker);
    if (affordable < 2)
        return 1;
    const int wanted = (lanes + LANES_PER_PROCESS - 1) / LANES_PER_PROCESS;
    return static_cast<int>(std::min<uint64_t>(wanted, affordable));
}

// The worker processes of one run, seen from the run.
struct BatchRun::Workers {
    struct Link {
        explicit Link(platform::ChildProcess started) : child(std::move(started)) {}
        platform::ChildProcess child;
        int lanes = 1;
        std::mutex write_mutex;
        std::thread reader;
        // Under Workers::mutex: what each of its lanes has left of its group, the files handed to
        // it and not yet back, and its memory.
        std::map<uint64_t, std::deque<size_t>> lane_left;
        std::set<size_t> in_hand;
        std::multimap<uint64_t, MemoryBudget::Reservation> held;         // by bytes
        std::map<uint64_t, std::shared_ptr<std::atomic<bool>>> pending;  // by request
        // Reservations waiting for the budget, by request; one no longer pending has ended.
        std::map<uint64_t, std::thread> waits;
        bool ready = false;  // it said it serves this run's messages
        bool ended = false;  // it said it had finished

        // False once the worker is gone; called from the run's threads too (a stop, a grant),
        // where nothing may be thrown.
        bool send(const MessageWriter& message) {
            const std::lock_guard lock(write_mutex);
            try {
                return child.write(message.framed());
            } catch (const std::exception&) {
                return false;
            }
        }
    };

    Workers(BatchRun& owner, Tally& counts, const std::vector<ListedSource>& listed,
            const std::vector<std::vector<size_t>>& order, MemoryBudget& memory)
        : run(owner), tally(counts), entries(listed), groups(order), budget(memory) {}

    BatchRun& run;
    Tally& tally;
    const std::vector<ListedSource>& entries;
    const std::vector<std::vector<size_t>>& groups;
    MemoryBudget& budget;
    std::string init;  // the first message, the same for every worker

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::unique_ptr<Link>> links;
    int running = 0;
    bool any_ready = false;  // one worker at least has served the run
    int restarts_left = 4;
    size_t next_group = 0;
    // What lanes of a worker that ended had left of their groups, taken before any new group.
    std::deque<std::deque<size_t>> orphaned;

    // Starts one worker with `lanes` lanes; false when it cannot be started.
    bool start(int lanes);
    void serve(Link& link);
    void handle(Link& link, MessageReader& message);
    std::optional<size_t> take(Link& link, uint64_t lane);
    void lost(Link& link, int status);
    void fail(size_t index, int status);
    void finish_without(const Link& last, int status);
    bool work_left() const { return !orphaned.empty() || next_group < groups.size(); }

    void stop_all() {
        const std::lock_guard lock(mutex);
        for (const auto& link : links)
            link->send(MessageWriter("stop"));
    }
};

bool BatchRun::Workers::start(int lanes) {
    std::unique_ptr<Link> link;
    MessageWriter lanes_message("lanes");
    lanes_message.number(static_cast<uint64_t>(lanes));
    try {
        link = std::make_unique<Link>(
            platform::ChildProcess::start(run.worker_program_, run.worker_arguments_));
        if (!link->child.write(init) || !link->send(lanes_message))
            return false;  // gone already: the link's end kills and reaps it
    } catch (const std::exception&) {
        return false;
    }
    link->lanes = lanes;
    Link& started = *link;
    links.push_back(std::move(link));
    ++running;
    started.reader = std::thread([this, &started] { serve(started); });
    return true;
}

std::optional<size_t> BatchRun::Workers::take(Link& link, uint64_t lane) {
    const std::lock_guard lock(mutex);
    if (run.stop_.raised())
        return std::nullopt;
    std::deque<size_t>& left = link.lane_left[lane];
    if (left.empty()) {
        if (!orphaned.empty()) {
            left = std::move(orphaned.front());
            orphaned.pop_front();
        } else if (next_group < groups.size()) {
            const std::vector<size_t>& group = groups[next_group++];
            left.assign(group.begin(), group.end());
        } else {
            return std::nullopt;
        }
    }
    const size_t index = left.front();
    left.pop_front();
    link.in_hand.insert(index);
    return index;
}

void BatchRun::Workers::handle(Link& link, MessageReader& message) {
    const std::string& kind = message.kind();
    const auto entry_index = [&] {
        const uint64_t index = message.number();
        const std::lock_guard lock(mutex);
        if (index >= entries.size() || !link.in_hand.count(index))
            throw LaneProtocolError("a message about a file not handed to that worker");
        return static_cast<size_t>(index);
    };
    if (kind == "next") {
        const uint64_t lane = message.number();
        if (lane >= static_cast<uint64_t>(link.lanes))
            throw LaneProtocolError("a lane the worker does not have");
        if (const std::optional<size_t> index = take(link, lane)) {
            MessageWriter file("file");
            file.number(lane).number(*index);
            write_fields(file, run.settings_.fields());
            link.send(file);
        } else {
            MessageWriter none("none");
            none.number(lane);
            link.send(none);
        }
    } else if (kind == "started") {
        const size_t index = entry_index();
        const uint64_t pixels = message.number();
        if (run.file_events_.started) {
            const ListedSource& entry = entries[index];
            run.file_events_.started(escape_controls(entry.name),
                                     {image_extension(entry.name), entry.bytes, pixels});
        }
    } else if (kind == "advanced") {
        const size_t index = entry_index();
        const double share = message.share();
        if (run.file_events_.advanced)
            run.file_events_.advanced(escape_controls(entries[index].name), share);
    } else if (kind == "done") {
        const size_t index = entry_index();
        EntryResult result = read_result(message);
        {
            const std::lock_guard lock(mutex);
            link.in_hand.erase(index);
        }
        tally.add(index, std::move(result), run.events_);
    } else if (kind == "reserve") {
        const uint64_t request = message.number();
        const uint64_t bytes = message.number();
        const std::lock_guard lock(mutex);
        // Most files fit at once; only a file that must wait for memory gets a thread.
        if (MemoryBudget::Reservation now = budget.try_reserve(bytes); now.held()) {
            MessageWriter grant("grant");
            grant.number(request);
            if (link.send(grant))
                link.held.emplace(bytes, std::move(now));
            return;
        }
        for (auto at = link.waits.begin(); at != link.waits.end();) {
            if (link.pending.count(at->first)) {
                ++at;
            } else {
                at->second.join();  // past its answer, under the lock held here
                at = link.waits.erase(at);
            }
        }
        auto given_up = std::make_shared<std::atomic<bool>>(false);
        link.pending[request] = given_up;
        // Waited for on a thread of its own: the worker's other lanes go on talking meanwhile,
        // among them the one whose memory this waits for.
        link.waits[request] = std::thread([this, &link, request, bytes, given_up] {
            MemoryBudget::Reservation reservation =
                budget.reserve(bytes, [&] { return given_up->load() || run.stop_.raised(); });
            const std::lock_guard answering(mutex);
            link.pending.erase(request);
            if (!reservation.held() || given_up->load())
                return;
            MessageWriter grant("grant");
            grant.number(request);
            if (link.send(grant))
                link.held.emplace(bytes, std::move(reservation));
        });
    } else if (kind == "cancel") {
        const uint64_t request = message.number();
        {
            const std::lock_guard lock(mutex);
            if (const auto at = link.pending.find(request); at != link.pending.end())
                *at->second = true;
        }
        budget.wake_all();
    } else if (kind == "release") {
        const uint64_t bytes = message.number();
        MemoryBudget::Reservation released;
        {
            const std::lock_guard lock(mutex);
            const auto at = link.held.find(bytes);
            if (at == link.held.end())
                throw LaneProtocolError("memory given back that was not held");
            released = std::move(at->second);
            link.held.erase(at);
        }
    } else if (kind == "end") {
        link.ended = true;
    } else {
        throw LaneProtocolError("a message of an unknown kind");
    }
}

void BatchRun::Workers::serve(Link& link) {
    MessageStream in([&link](char* buffer, size_t size) { return link.child.read(buffer, size); });
    try {
        if (std::optional<MessageReader> ready = in.next();
            ready && ready->kind() == "ready" && ready->number() == LANE_PROTOCOL) {
            const std::lock_guard lock(mutex);
            link.ready = any_ready = true;
        } else {
            throw LaneProtocolError("no worker of this run");
        }
        while (!link.ended) {
            std::optional<MessageReader> message = in.next();
            if (!message)
                break;
            handle(link, *message);
        }
    } catch (const std::exception&) {
        // Not this program's messages, or none that fit in memory: the worker is let go.
        link.child.kill();
    }
    link.child.close_input();
    const int status = link.child.wait();
    {
        // Its memory goes back, and reservations still waiting give up.
        const std::lock_guard lock(mutex);
        for (auto& [request, given_up] : link.pending)
            *given_up = true;
    }
    budget.wake_all();
    for (auto& [request, wait] : link.waits)
        wait.join();
    {
        const std::lock_guard lock(mutex);
        link.held.clear();
    }
    if (link.ready && (!link.ended || !link.in_hand.empty()))
        lost(link, status);
    const std::lock_guard lock(mutex);
    --running;
    // Where no worker ever served the run, its lanes become threads instead (run_in_workers).
    if (running == 0 && any_ready && !run.stop_.raised() && work_left())
        finish_without(link, status);
    changed.notify_all();
}

// A worker that ended before it was done: the files it held fail, saying so, and what its lanes
// had left goes to the others.
void BatchRun::Workers::lost(Link& link, int status) {
    std::set<size_t> in_hand;
    {
        const std::lock_guard lock(mutex);
        in_hand.swap(link.in_hand);
        for (auto& [lane, left] : link.lane_left) {
            if (!left.empty())
                orphaned.push_back(std::move(left));
        }
        link.lane_left.clear();
    }
    if (run.stop_.raised())
        return;  // stopped: the files in progress are left undone, as on threads
    for (size_t index : in_hand)
        fail(index, status);
}

void BatchRun::Workers::fail(size_t index, int status) {
    const ListedSource& entry = entries[index];
    EntryResult result;
    Failure failure{FailureKind::worker_lost, {{"e", std::to_string(status)}}};
    result.record.outcome = SourceOutcome::failed;
    result.record.error = english_text(failure);
    result.error = FailedEntry{escape_controls(entry.name), std::move(failure)};
    result.weight = {image_extension(entry.name), entry.bytes, 0, true};
    tally.add(index, std::move(result), run.events_);
}

// Files left when the last worker has ended (the one that ended last was lost, or its lanes had
// asked before another's files came back): one more worker takes them, a few times at most, so
// that a file that ends every worker cannot keep the run going for ever; past that, they fail.
void BatchRun::Workers::finish_without(const Link& last, int status) {
    if (restarts_left > 0) {
        --restarts_left;
        if (start(last.lanes))
            return;
    }
    std::vector<size_t> left;
    for (auto& group : orphaned)
        left.insert(left.end(), group.begin(), group.end());
    orphaned.clear();
    for (; next_group < groups.size(); ++next_group)
        left.insert(left.end(), groups[next_group].begin(), groups[next_group].end());
    for (size_t index : left)
        fail(index, status);
}

void BatchRun::stop_workers() {
    const std::lock_guard lock(workers_mutex_);
    if (workers_)
        workers_->stop_all();
}

bool BatchRun::run_in_workers(Tally& tally, const std::string& src, const std::string& dst,
                              const std::vector<ListedSource>& entries,
                              const std::vector<std::vector<size_t>>& groups, int lanes,
                              int processes, MemoryBudget& budget) {
    Workers workers(*this, tally, entries, groups, budget);
    MessageWriter init("init");
    init.text(src)
        .text(dst)
        .number(static_cast<uint64_t>(threads_per_image_.load()))
        .number(max_pixels_.load())
        .number(budget.limit());
    write_fields(init, settings_.fields());
    init.number(entries.size());
    for (const ListedSource& entry : entries) {
        init.text(entry.name)
            .number(entry.bytes)
            .flag(entry.unreadable.has_value())
            .text(entry.unreadable.value_or(""))
            .flag(entry.became_link);
    }
    workers.init = init.framed();
    {
        const std::lock_guard lock(workers.mutex);
        for (int i = 0; i < processes; ++i) {
            // The lanes shared out as evenly as they go.
            const int own = lanes / processes + (i < lanes % processes ? 1 : 0);
            workers.start(own);
        }
        if (workers.links.empty())
            return false;
    }
    {
        const std::lock_guard lock(workers_mutex_);
        workers_ = &workers;
    }
    // A stop raised before the workers were reachable is passed on now.
    if (stop_.raised())
        workers.stop_all();
    {
        std::unique_lock lock(workers.mutex);
        workers.changed.wait(lock, [&] { return workers.running == 0; });
    }
    {
        const std::lock_guard lock(workers_mutex_);
        workers_ = nullptr;
    }
    for (const auto& link : workers.links)
        link->reader.join();
    return workers.any_ready;
}

namespace {

// A worker's side of the run's memory budget: each reservation asked of the run, and waited for.
class RemoteBudget : public MemoryBudget::Remote {
  public:
    explicit RemoteBudget(std::function<bool(const MessageWriter&)> send)
        : send_(std::move(send)) {}

    bool reserve(uint64_t bytes, const std::function<bool()>& give_up) override {
        std::unique_lock lock(mutex_);
        const uint64_t request = next_request_++;
        MessageWriter message("reserve");
        message.number(request).number(bytes);
        send_(message);
        changed_.wait(lock, [&] { return granted_.count(request) || (give_up && give_up()); });
        if (granted_.erase(request))
            return true;
        given_up_[request] = bytes;
        MessageWriter cancel("cancel");
        cancel.number(request);
        send_(cancel);
        return false;
    }

    void release(uint64_t bytes) override {
        MessageWriter message("release");
        message.number(bytes);
        send_(message);
    }

    void wake_all() override {
        const std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    // The run's answer; a grant that crossed its cancellation is given back at once.
    void granted(uint64_t request) {
        const std::lock_guard lock(mutex_);
        if (const auto at = given_up_.find(request); at != given_up_.end()) {
            MessageWriter message("release");
            message.number(at->second);
            send_(message);
            given_up_.erase(at);
            return;
        }
        granted_.insert(request);
        changed_.notify_all();
    }

  private:
    std::function<bool(const MessageWriter&)> send_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t next_request_ = 0;
    std::set<uint64_t> granted_;
    std::map<uint64_t, uint64_t> given_up_;  // request -> bytes
};

// What each lane of a worker was handed last.
struct Handed {
    bool answered = false;
    std::optional<size_t> index;  // nothing: no file left for this lane
    JobSettings::Fields fields;
};

}  // namespace

int BatchRun::serve_lanes(const std::function<size_t(char*, size_t)>& read,
                          const std::function<bool(std::string_view)>& write,
                          std::function<void(const std::string&, const StopSignal&)> hook) {
    MessageStream in(read);
    std::mutex write_mutex;
    JobSettings start_settings;
    BatchRun run(start_settings, {});
    run.set_file_hook(std::move(hook));
    const auto send = [&](const MessageWriter& message) {
        const std::lock_guard lock(write_mutex);
        try {
            if (write(message.framed()))
                return true;
        } catch (const std::exception&) {
        }
        run.stop_.raise();  // the run is gone
        return false;
    };

    std::string src, dst;
    uint64_t threads = 0, max_pixels = 0, memory_limit = 0, lanes = 1;
    std::vector<ListedSource> entries;
    try {
        std::optional<MessageReader> init = in.next();
        if (!init || init->kind() != "init")
            return 2;
        src = init->text();
        dst = init->text();
        threads = init->number();
        max_pixels = init->number();
        memory_limit = init->number();
        start_settings.set_fields(read_fields(*init));
        for (size_t i = init->count(); i > 0; --i) {
            ListedSource entry;
            entry.name = init->text();
            entry.bytes = init->number();
            const bool unreadable = init->flag();
            std::string reason = init->text();
            if (unreadable)
                entry.unreadable = std::move(reason);
            entry.became_link = init->flag();
            entries.push_back(std::move(entry));
        }
        std::optional<MessageReader> lanes_message = in.next();
        if (!lanes_message || lanes_message->kind() != "lanes")
            return 2;
        lanes = std::clamp<uint64_t>(lanes_message->number(), 1, 256);
    } catch (const LaneProtocolError&) {
        return 2;
    }
    MessageWriter ready("ready");
    ready.number(LANE_PROTOCOL);
    if (!send(ready))
        return 2;

    set_threads_per_image(lanes > 1 && threads == 0 ? 1 : static_cast<int>(threads));
    RemoteBudget remote(send);
    MemoryBudget budget(memory_limit, &remote);
    const IndexEvents events{[&](size_t index, uint64_t pixels) {
                                 MessageWriter message("started");
                                 message.number(index).number(pixels);
                                 send(message);
                             },
                             [&](size_t index, double share) {
                                 MessageWriter message("advanced");
                                 message.number(index).share(share);
                                 send(message);
                             }};
    run.index_events_ = &events;

    const RunClaims claims(start_settings, src, dst, entries);
    const RunOutputs& outputs = claims.outputs;
    const FileGuards limits{max_pixels, &budget, &claims.sources};

    std::mutex handed_mutex;
    std::condition_variable handed_changed;
    std::vector<Handed> handed(lanes);
    const auto stop = [&] {
        run.stop_.raise();
        budget.wake_all();
        const std::lock_guard lock(handed_mutex);
        handed_changed.notify_all();
    };
    const auto lane = [&](uint64_t number) {
        for (;;) {
            {
                const std::lock_guard lock(handed_mutex);
                handed[number] = {};
            }
            MessageWriter next("next");
            next.number(number);
            if (run.stop_.raised() || !send(next))
                return;
            Handed got;
            {
                std::unique_lock lock(handed_mutex);
                handed_changed.wait(lock,
                                    [&] { return handed[number].answered || run.stop_.raised(); });
                if (!handed[number].answered || !handed[number].index)
                    return;
                got = std::move(handed[number]);
            }
            JobSettings file_settings;
            file_settings.set_fields(std::move(got.fields));
            if (std::optional<EntryResult> result =
                    run.convert_entry(file_settings, src, dst, entries[*got.index], *got.index,
                                      lanes == 1, limits, outputs)) {
                MessageWriter done("done");
                done.number(*got.index);
                write_result(done, *result);
                send(done);
            }
        }
    };

    // The run's messages are read on a thread of their own until the run closes the pipe, which
    // it does once this worker has said it has finished.
    std::thread reader([&] {
        try {
            while (std::optional<MessageReader> message = in.next()) {
                const std::string& kind = message->kind();
                if (kind == "file" || kind == "none") {
                    const uint64_t number = message->number();
                    if (number >= lanes)
                        throw LaneProtocolError("a lane this worker does not have");
                    Handed answer;
                    answer.answered = true;
                    if (kind == "file") {
                        const uint64_t index = message->number();
                        if (index >= entries.size())
                            throw LaneProtocolError("a file beyond the list");
                        answer.index = static_cast<size_t>(index);
                        answer.fields = read_fields(*message);
                    }
                    const std::lock_guard lock(handed_mutex);
                    handed[number] = std::move(answer);
                    handed_changed.notify_all();
                } else if (kind == "grant") {
                    remote.granted(message->number());
                } else if (kind == "stop") {
                    stop();
                } else {
                    throw LaneProtocolError("a message of an unknown kind");
                }
            }
        } catch (const LaneProtocolError&) {
        }
        // The end of the run's messages: a stop, if the lanes are still at work.
        stop();
    });

    std::vector<std::thread> others;
    for (uint64_t i = 1; i < lanes; ++i)
        others.emplace_back(lane, i);
    lane(0);
    for (auto& thread : others)
        thread.join();
    release_spare_memory();
    send(MessageWriter("end"));
    reader.join();
    return 0;
}

}  // namespace tolvane
