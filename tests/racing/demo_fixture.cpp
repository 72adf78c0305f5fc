/*
 * Builds and takes apart demo files byte for byte for the demo tests, and sets up the racing
 * globals those tests share. A packet is a 9-byte head (a stored length word and a tick, both
 * little-endian, then one type byte) followed by its payload. The stored word is the payload
 * length XORed with the previous packet's length, so demo_chain keeps that previous length as it
 * writes and demo_packets undoes the XOR in the same order. demo_head_bytes finds where the text
 * head ends, so demo_packets can start reading there. DemoField's SetUp and TearDown wrap the
 * timing fixture's, and clear the demo names and recording state on both sides.
 */
#include "demo_fixture.h"

#include <cstring>

#include "racing/demo.h"
#include "shell/config.h"
#include "shell/track_list.h"

void demo_chain::u32(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes += (char)(v >> (8 * i));
}

void demo_chain::packet_raw_length(std::uint32_t stored, std::int32_t tick, int type, const std::string &payload)
{
    u32(stored);
    u32((std::uint32_t)tick);
    bytes += (char)type;
    bytes += payload;
}

void demo_chain::packet(int type, std::int32_t tick, const std::string &payload)
{
    // A payload of 44 after a previous length of 88 stores 44 ^ 88 = 116, and the reader XORs 116
    // with 88 to get 44 back.
    packet_raw_length((std::uint32_t)payload.size() ^ previous, tick, type, payload);
    previous = (std::uint32_t)payload.size();
}

std::string demo_chain::record(int ordinal, std::int32_t tick, const std::uint8_t *frame)
{
    std::string r(1, (char)ordinal);
    for (int i = 0; i < 4; ++i) r += (char)((std::uint32_t)tick >> (8 * i));
    // Each record is 44 bytes: the ordinal, the tick, then 39 frame bytes.
    r.append((const char *)frame, 39);
    return r;
}

static std::uint32_t le32(const std::string &s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | (unsigned char)s[at + i];
    return v;
}

std::vector<demo_packet_view> demo_packets(const std::string &file, std::size_t at, std::size_t *rest)
{
    std::vector<demo_packet_view> out;
    std::uint32_t previous = 0;
    while (at + 9 <= file.size()) {
        demo_packet_view p;
        p.offset = at;
        p.length = le32(file, at) ^ previous;
        p.tick = (std::int32_t)le32(file, at + 4);
        p.type = (unsigned char)file[at + 8];
        // A payload that runs past the end stops the walk without consuming its packet, so rest
        // still counts that packet's head.
        if (at + 9 + p.length > file.size()) break;
        p.payload = file.substr(at + 9, p.length);
        previous = p.length;
        at += 9 + p.length;
        out.push_back(p);
    }
    if (rest) *rest = file.size() - at;
    return out;
}

std::size_t demo_head_bytes(const std::string &file, int riders)
{
    // The version line and the track line; then a rider's model, number and name lines (the
    // name may be empty), and lines up to the blank one that ends the record.
    std::size_t at = 0;
    auto next_line = [&] { std::size_t n = file.find('\n', at); at = n == std::string::npos ? file.size() : n + 1; };
    for (int line = 0; line < 2; ++line) next_line();
    for (int k = 0; k < riders; ++k) {
        for (int line = 0; line < 3; ++line) next_line();
        while (at < file.size() && file[at] != '\n') next_line();
        if (at < file.size()) at += 1;
    }
    return at;
}

void DemoField::SetUp()
{
    TimingField::SetUp();
    track_list.folders = listed;
    track_list.count = 1;
    g_config.demo_backups = 0;
    demo_record_set_name(nullptr);
    demo_play_set_name(nullptr);
    erode_level = 0;
    time_trial = 0;
}

void DemoField::TearDown()
{
    demo_record_stop();
    demo_play_close();
    demo_play_set_name(nullptr);
    track_list.folders = nullptr;
    track_list.count = 0;
    TimingField::TearDown();
}
