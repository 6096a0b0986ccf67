#include "contactlessfield.h"

#include "contactinterface.h"
#include "kvo/contract.h"

#include <algorithm>

namespace vreader::pcsc {

namespace {
// 3E, then the item DF 7E of length 01 with the value 01 or 03.
const Bytes kCommandHead = {0x3E, 0xDF, 0x7E, 0x01};
constexpr size_t kCommandLength = 5;
} // namespace

ContactlessField::ContactlessField(std::shared_ptr<Core> core, Connector connector, std::string reader,
                                   int32_t giveUpMs)
    : Component(KVO_COMP_CONTACTLESS), core_(std::move(core)), connector_(std::move(connector)),
      reader_(std::move(reader)), giveUp_(std::chrono::milliseconds(giveUpMs))
{
    core_->field = this;
    AddFunction(KVO_CL_COMMAND, [](const Bytes &input) {
        if (input.size() != kCommandLength ||
            !std::equal(kCommandHead.begin(), kCommandHead.end(), input.begin()) ||
            (input[4] != 0x01 && input[4] != 0x03))
            return Failed(KVO_ERR_BAD_ARGUMENT);
        return Done();
    });
}

ContactlessField::~ContactlessField()
{
    {
        std::lock_guard lock(core_->mutex);
        core_->field = nullptr;
    }
    worker_.reset();
}

void ContactlessField::Look(Context &monitor)
{
    if (running_) {
        // The field is looked at again once the read is over, so a tap
        // made meanwhile is not missed.
        if (Clock::now() - running_->started < giveUp_)
            return;
        running_.reset();
        worker_.reset();
    }
    bool present = false;
    uint32_t events = 0;
    if (monitor.CardEvents(reader_, present, events) != Result::Ok)
        present = false;
    const bool tap = present && (!present_ || events != events_);
    present_ = present;
    events_ = events;
    if (!tap)
        return;
    if (!worker_) {
        worker_ = std::make_unique<CardWorker>(connector_, [core = core_](uint64_t id, CardJobResult result) {
            std::lock_guard lock(core->mutex);
            if (core->field)
                core->field->Finished(id, std::move(result));
        });
    }
    running_ = Running{++lastJob_, Clock::now()};
    worker_->Post(running_->id, CardJob{CardJob::Kind::ReadTap, 0, reader_, {}});
}

void ContactlessField::Finished(uint64_t id, CardJobResult result)
{
    if (!running_ || running_->id != id)
        return;
    running_.reset();
    if (result.result == Result::Ok)
        core_->events.Push(
            DeviceEvent{false, KVO_COMP_CONTACTLESS, 0, KVO_STATUS_DONE, std::move(result.data)});
    // A waiting host looks again, also when nothing came of the read.
    core_->changed.notify_all();
}

} // namespace vreader::pcsc
