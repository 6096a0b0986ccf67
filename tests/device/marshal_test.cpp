// The copy between the program's request record and the C library's: a
// library that misreports counts or ignores its buffer must not make the
// program read or keep bytes that are not there.

#include "device/devicelink.h"
#include "device/kvo.h"
#include "hostile_stub.h"
#include "support/printers.h"

#include <functional>
#include <gtest/gtest.h>

using namespace pelmora;

namespace {

const KvoFunctions kHostile = {&HostileEnum, &HostileOpen, &HostileClose, &HostileGet,
                               &HostileSet,  &HostileCall, &HostileWait};

// Each operation that carries the record, run once on `r`.
const std::pair<const char *, std::function<int32_t(KvoLibrary &, DeviceRecord &)>> kOperations[] = {
    {"Enum", [](KvoLibrary &l, DeviceRecord &r) { return l.KvoEnum(r); }},
    {"Get", [](KvoLibrary &l, DeviceRecord &r) { return l.KvoGet(7, r); }},
    {"Set", [](KvoLibrary &l, DeviceRecord &r) { return l.KvoSet(7, r); }},
    {"Call", [](KvoLibrary &l, DeviceRecord &r) { return l.KvoCall(7, r); }},
    {"Wait", [](KvoLibrary &l, DeviceRecord &r) { return l.KvoWait(7, r); }},
};

class MarshalTest : public ::testing::Test {
protected:
    LinkedKvoLibrary library{kHostile};
};

TEST_F(MarshalTest, AReplyLongerThanTheBufferKeepsOnlyTheBuffer)
{
    hostile_answer = HOSTILE_FILL_PAST_CAPACITY;
    for (const auto &[name, op] : kOperations) {
        SCOPED_TRACE(name);
        DeviceRecord r;
        r.OutCapacity = 16;
        ASSERT_EQ(op(library, r), 0);
        EXPECT_EQ(hostile_seen.outCapacity, 16);
        EXPECT_EQ(r.OutLength, 116); // what the library said, as it said it
        EXPECT_EQ(r.OutData, QByteArray(16, char(0xAB)));
        EXPECT_EQ(r.reply(), QByteArray(16, char(0xAB)));
        // A text that claims more than arrived has lost its NUL with the rest.
        EXPECT_EQ(r.replyText(), QByteArray(16, char(0xAB)));
    }
}

TEST_F(MarshalTest, NegativeCountsGiveAnEmptyReply)
{
    hostile_answer = HOSTILE_NEGATIVE_COUNTS;
    for (const auto &[name, op] : kOperations) {
        SCOPED_TRACE(name);
        DeviceRecord r;
        r.OutCapacity = 16;
        r.OutData = "previous";
        r.OutLength = 8;
        r.InData = "AB";
        r.InLength = 2;
        ASSERT_EQ(op(library, r), 0);
        EXPECT_EQ(r.OutLength, -7);
        EXPECT_EQ(r.OutData, QByteArray());
        EXPECT_EQ(r.reply(), QByteArray());
        EXPECT_EQ(r.replyText(), QByteArray());
        EXPECT_EQ(r.replyByte(0), -1);
        // The bytes to send stay ours; only the count comes back changed.
        EXPECT_EQ(r.InLength, -3);
        EXPECT_EQ(r.InData, QByteArray("AB"));
    }
}

TEST_F(MarshalTest, TheLibraryReadsZeroBytesPastTheDataInLengthPromises)
{
    hostile_answer = HOSTILE_FILL_PAST_CAPACITY;
    for (const auto &[name, op] : kOperations) {
        SCOPED_TRACE(name);
        DeviceRecord r;
        r.InData = "AB";
        r.InLength = 10;
        ASSERT_EQ(op(library, r), 0);
        EXPECT_EQ(hostile_seen.inLength, 10);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(hostile_seen.in), 10),
                  QByteArray("AB") + QByteArray(8, '\0'));
        EXPECT_EQ(r.InData, QByteArray("AB"));
    }
}

TEST_F(MarshalTest, ANegativeInLengthOrCapacityHandsOverNothing)
{
    hostile_answer = HOSTILE_FILL_PAST_CAPACITY;
    DeviceRecord r;
    r.InData = "AB";
    r.InLength = -5;
    r.OutCapacity = -4;
    ASSERT_EQ(library.KvoGet(7, r), 0);
    EXPECT_EQ(hostile_seen.inLength, -5);
    EXPECT_EQ(hostile_seen.outCapacity, 0);
    EXPECT_EQ(r.OutData, QByteArray());
    EXPECT_EQ(r.reply(), QByteArray());
}

TEST_F(MarshalTest, ReplyBytesOutsideTheBufferAreNotTaken)
{
    hostile_answer = HOSTILE_OWN_BUFFER;
    DeviceRecord r;
    r.OutCapacity = 16;
    r.OutData = "previous";
    ASSERT_EQ(library.KvoCall(7, r), 0);
    // The buffer still holds the previous reply, so that is what arrives.
    EXPECT_EQ(r.OutData, QByteArray("previous"));
}

TEST_F(MarshalTest, TheRequestHelpersReturnOnlyTheBoundedReply)
{
    hostile_answer = HOSTILE_FILL_PAST_CAPACITY;
    DeviceLink link(&library);
    link.PrepareRecord();
    const DeviceReply reply = link.Get(2, 64, 4);
    EXPECT_EQ(reply.data.size(), 4096);
    EXPECT_EQ(reply.byte(4095), 0xAB);
    EXPECT_EQ(reply.byte(4096), -1);
    EXPECT_EQ(link.LastResult(), 0);
}

TEST_F(MarshalTest, OpenHandsBackTheLibrarysHandle)
{
    int32_t handle = 0;
    EXPECT_EQ(library.KvoOpen("Vantrel_COM1", handle), 0);
    EXPECT_EQ(handle, 7);
}

} // namespace
