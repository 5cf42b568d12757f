#include "MergeRun.h"

#include "Errors.h"
#include "PythonText.h"
#include "RecordsReader.h"

#include <optional>
#include <stdexcept>
#include <utility>

namespace py = pybind11;

namespace tessmark::python {
namespace {

// Records converted per visit under the interpreter lock: taking the lock
// costs more than converting a small record.
constexpr std::size_t kRecordsPerVisit = 16;

// The state of PythonRecords' source; the merge calls it on one thread at a time.
struct PythonRecordState {
    py::iterator records;
    std::deque<MergeRecord> converted;
    std::exception_ptr raised; // raised after the records converted before it
    bool exhausted = false;
};

void FillFromPython(PythonRecordState& state) {
    py::gil_scoped_acquire held;
    try {
        for (std::size_t i = 0; i < kRecordsPerVisit; ++i) {
            PyObject* item = PyIter_Next(state.records.ptr());
            if (!item) {
                if (PyErr_Occurred())
                    throw py::error_already_set();
                state.exhausted = true;
                return;
            }
            const py::object record = py::reinterpret_steal<py::object>(item);
            MergeRecord converted;
            for (auto& [stream, documents] : StreamsFromPython(record, "a record"))
                converted.streams.emplace_back(stream, std::move(documents));
            state.converted.push_back(std::move(converted));
        }
    } catch (...) {
        state.raised = std::current_exception();
        state.exhausted = true;
    }
}

} // namespace

MergeSource PythonRecords(py::iterator records) {
    auto state = std::make_shared<PythonRecordState>();
    state->records = std::move(records);
    return [state](MergeRecord& record) {
        if (state->converted.empty() && !state->exhausted)
            FillFromPython(*state);
        if (state->converted.empty()) {
            if (state->raised)
                std::rethrow_exception(std::exchange(state->raised, nullptr));
            return false;
        }
        record = std::move(state->converted.front());
        state->converted.pop_front();
        return true;
    };
}

MergeSource RecordsFile(const std::string& path) {
    auto reader = std::make_shared<cli::RecordsReader>(path);
    if (!reader->Error().empty())
        throw std::runtime_error(reader->Error());
    return [reader](MergeRecord& record) {
        try {
            return reader->Next(record);
        } catch (const std::runtime_error& error) {
            // Told in Python as the module's failures are, with the file's place.
            throw MergeSourceError(error.what());
        }
    };
}

MergeRun::MergeRun(MergeOptions options, MergeSource source)
    : options_(std::move(options)), source_(std::move(source)) {
    unsigned threads = options_.threads ? options_.threads : std::thread::hardware_concurrency();
    capacity_ = std::size_t{4} * (threads ? threads : 1);
    runner_ = std::thread([this] { Run(source_); });
}

MergeRun::~MergeRun() {
    Close();
}

void MergeRun::Close() {
    {
        const std::lock_guard guard(lock_);
        closed_ = true;
        ready_.clear();
    }
    changed_.notify_all();
    if (runner_.joinable()) {
        // The merge's threads may be waiting for the interpreter lock to pull
        // a record: let them have it while they wind down.
        py::gil_scoped_release released;
        runner_.join();
    }
}

bool MergeRun::Deliver(MergeResult& result) {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return closed_ || ready_.size() < capacity_; });
    if (closed_)
        return false;
    ready_.push_back(std::move(result));
    changed_.notify_all();
    return true;
}

void MergeRun::Run(const MergeSource& source) {
    HRESULT failure = S_OK;
    std::exception_ptr raised;
    try {
        failure = Merge(LoadedModule(), options_, source, [this](MergeResult& result) {
                      return Deliver(result);
                  }).hr;
    } catch (...) {
        raised = std::current_exception();
    }
    const std::lock_guard guard(lock_);
    failure_ = failure;
    raised_ = raised;
    finished_ = true;
    changed_.notify_all();
}

py::object MergeRun::Next() {
    std::optional<MergeResult> result;
    HRESULT failure = S_OK;
    std::exception_ptr raised;
    {
        py::gil_scoped_release released;
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return closed_ || !ready_.empty() || finished_; });
        if (!ready_.empty()) {
            result.emplace(std::move(ready_.front()));
            ready_.pop_front();
            changed_.notify_all();
        } else {
            // Past the last result: how the merge ended, told once.
            failure = std::exchange(failure_, S_OK);
            raised = std::exchange(raised_, nullptr);
            closed_ = true;
        }
    }
    if (!result) {
        if (raised) {
            try {
                std::rethrow_exception(raised);
            } catch (const MergeSourceError& error) {
                RaiseTessmarkError(E_FAIL, error.what());
            }
        }
        if (Failed(failure))
            RaiseTessmarkError(failure, "the merge could not start");
        throw py::stop_iteration();
    }
    if (Failed(result->hr)) {
        Close();
        RaiseTessmarkError(result->hr,
                           "record " + std::to_string(result->number) + ": the resolution failed");
    }
    if (!result->beganOutput) {
        Close();
        RaiseTessmarkError(S_FALSE, "the template is not tagged text: it is not well-formed XML");
    }
    return py::cast(MakeDocument(result->calls));
}

} // namespace tessmark::python
