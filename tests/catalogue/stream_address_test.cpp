// Which stream addresses the player, the importer and the update check let
// through: network streams and test patterns, nothing that reaches local
// files, devices, descriptors or arbitrary filter graphs.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/stream_address.h"

namespace lumora {
namespace {

const char* const kPlayable[] = {
    "http://example.com/live.m3u8",
    "HTTPS://cdn.example.net:8443/a/b.ts?token=1&x=2",
    "https://user:pass@example.com/stream",
    "http://127.0.0.1:8080/test.ts",
    "http://[::1]:8080/live.ts",
    "rtmp://live.example.com/app/key",
    "rtmps://live.example.com/app/key",
    "rtmpt://live.example.com/app/key",
    "rtsp://camera.example.com:554/stream1",
    "rtsps://camera.example.com/stream1",
    "mms://media.example.com/live",
    "mmsh://media.example.com/live",
    "mmst://media.example.com/live",
    "srt://relay.example.com:9000?mode=caller",
    "udp://239.0.0.1:1234",
    "udp://@239.0.0.1:1234",
    "rtp://239.0.0.2:5004",
    "https://example.com/M\xC3\xBCnchen.m3u8",
    "av://lavfi:testsrc2=size=640x360:rate=25",
    "av://lavfi:testsrc",
    "av://lavfi:smptehdbars=s=1280x720",
    "av://lavfi:sine=frequency=440",
    "av://lavfi:color=c=red:s=320x240",
    "AV://LAVFI:anullsrc",
};

const char* const kRefused[] = {
    "",
    "/home/user/video.mp4",
    "video.mp4",
    "~/video.mp4",
    "file:///etc/passwd",
    "FILE:///etc/passwd",
    "file://localhost/etc/passwd",
    "fd://0",
    "fdclose://3",
    "av://lavfi:movie=/etc/passwd",
    "av://lavfi:amovie=/tmp/a.wav",
    "av://lavfi:testsrc2,metadata=mode=print:file=/tmp/owned",
    "av://lavfi:testsrc2=size=640x360,metadata=mode=print:file=/tmp/x",
    "av://lavfi:testsrc;sendcmd=f=/tmp/cmds",
    "av://lavfi:[in]testsrc[out]",
    "av://lavfi:sendcmd=f=/tmp/cmds",
    "av://lavfi:testsrc=size=640x360:file\\=x",
    "av://lavfi:testsrc:'x'",
    "av://v4l2:/dev/video0",
    "av://alsa:default",
    "av://x11grab::0.0",
    "lavf://file:/etc/passwd",
    "edl://%10%/etc/passwd",
    "memory://hello",
    "hex://68656c6c6f",
    "slice://0-100@file:///etc/passwd",
    "concat:/tmp/a.ts|/tmp/b.ts",
    "subfile,,start,0,end,100,,:/etc/passwd",
    "data:text/plain;base64,aGVsbG8=",
    "smb://server/share/video.mp4",
    "sftp://host/home/user/video.mp4",
    "unix:///run/user/1000/socket",
    "tcp://127.0.0.1:22",
    "dvb://1@Channel",
    "cdda://",
    "bd://",
    "dvd://",
    "ytdl://example",
    "v4l2:///dev/video0",
    "http://",
    "http:///path-without-host",
    "http://user@/nohost",
    "https://:443/path",
    "udp://@:1234",
    "http://example.com/a b",
    "http://example.com/\ttab",
    "http://example.com/\nfile:///etc/passwd",
    "http://example.com/\x7f",
    "http://example.com/\xC2\x85next-line",
    "http://example.com/\xE2\x80\xAE"
    "evil",
    "http://example.com/\xFF\xFE",
    "javascript://example.com/",
    "gopher://example.com/",
    "ftp://example.com/video.ts",
    "://example.com",
    "ht tp://example.com",
};

TEST(StreamAddressTest, NetworkStreamsAndTestPatternsArePlayable) {
    for (const char* address : kPlayable)
        EXPECT_TRUE(IsPlayableAddress(std::string_view(address))) << address;
}

TEST(StreamAddressTest, LocalFilesDevicesDescriptorsAndFilterGraphsAreRefused) {
    for (const char* address : kRefused)
        EXPECT_FALSE(IsPlayableAddress(std::string_view(address))) << address;
}

TEST(StreamAddressTest, WideAddressesFollowTheSameRule) {
    EXPECT_TRUE(IsPlayableAddress(std::u16string_view(u"https://example.com/live")));
    EXPECT_FALSE(IsPlayableAddress(std::u16string_view(u"fd://0")));
    const char16_t loneSurrogate[] = {u'h', u't', u't', u'p', u':', u'/', u'/', u'a', 0xD800, 0};
    EXPECT_FALSE(IsPlayableAddress(std::u16string_view(loneSurrogate)));
}

TEST(StreamAddressTest, AddressesOverTheLengthLimitAreRefused) {
    const std::string prefix = "http://example.com/";
    const std::string atLimit = prefix + std::string(kMaxStreamAddressBytes - prefix.size(), 'a');
    EXPECT_TRUE(IsPlayableAddress(std::string_view(atLimit)));
    EXPECT_FALSE(IsPlayableAddress(std::string_view(atLimit + "a")));
}

}  // namespace
}  // namespace lumora
