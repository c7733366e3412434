// Decoding of wave bank entries: PCM (8-bit unsigned, 16-bit in the file's
// byte order) and ADPCM (blocks of 4-bit deltas with seven predictor pairs)
// here, XMA through libavcodec.
#include "audio_engine/wave_decode.h"

#include <algorithm>

#include "byte_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

namespace tb::audio {
namespace {

// Turns the bytes of one wave bank entry into interleaved 16-bit samples. DecodeWave cuts the
// entry's region out of the file and chooses by codec: PCM is converted in place, while ADPCM and
// XMA go to their own functions, which append to the same sample vector. A failure at any stage
// sets the error text and gives up the whole wave. Once decoding succeeds, the samples are sized
// to whole frames and the loop is taken over if it fits.
constexpr int kAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64},
                                           {240, 0}, {460, -208}, {392, -232}};
constexpr int kAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                      768, 614, 512, 409, 307, 230, 230, 230};
// The block alignment field of an ADPCM entry counts from this many bytes
// per channel.
constexpr uint32_t kAdpcmBlockAlignOffset = 22;
constexpr uint32_t kAdpcmHeaderPerChannel = 7;
constexpr int64_t kAdpcmMaxDelta = 1 << 24;
constexpr size_t kXmaPacketSize = 2048;
constexpr size_t kXmaExtraSize = 34;

int16_t clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

int16_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The predictor state of one channel: s1 is the latest sample and s2 the one before it.
struct AdpcmChannel {
  int c1 = 0, c2 = 0, delta = 0, s1 = 0, s2 = 0;
  // The nibble is a signed step count, 8..15 standing for -8..-1, but the adaptation table is
  // indexed with its raw value. With c1 = 256, c2 = 0, s1 = 100 and delta 16, nibble 15 gives 100
  // - 16 = 84; the new delta, 230 * 16 / 256 = 14, is then raised to the floor of 16. The history
  // takes the clamped sample, so the next prediction starts from what was output.
  int16_t Next(int nibble) {
    const int signed_nibble = nibble >= 8 ? nibble - 16 : nibble;
    const int predicted = (s1 * c1 + s2 * c2) / 256;
    const int16_t sample = clamp16(predicted + signed_nibble * delta);
    s2 = s1;
    s1 = sample;
    // Damaged data can drive the step past any real one; it is held where
    // the products stay in range.
    delta = static_cast<int>(std::clamp<int64_t>((int64_t(kAdpcmAdaptation[nibble]) * delta) / 256, 16, kAdpcmMaxDelta));
    return sample;
  }
};

void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// Appends to out and leaves what it has already written there when it fails, so the caller must
// discard the vector on false.
bool DecodeAdpcm(std::span<const uint8_t> data, uint32_t channels, uint32_t block_align_field,
                 std::vector<int16_t>& out, std::string* error) {
  if (channels == 0 || channels > 2) {
    *error = "ADPCM with " + std::to_string(channels) + " channels";
    return false;
  }
  // A field of 48 in stereo makes blocks of (48 + 22) * 2 = 140 bytes: 14 of header and 126 of
  // nibbles, or 4 + 252 samples, 128 frames. Even a field of 0 leaves a block longer than its
  // header, so the loop moves on.
  const size_t block = size_t(block_align_field + kAdpcmBlockAlignOffset) * channels;
  const size_t header = kAdpcmHeaderPerChannel * channels;
  // A last block cut short is decoded as far as it goes; a remainder smaller than a header is
  // ignored.
  for (size_t at = 0; at + header <= data.size(); at += block) {
    const size_t end = std::min(data.size(), at + block);
    const uint8_t* p = data.data() + at;
    // The state starts afresh from each block's header, so nothing carries over between blocks.
    AdpcmChannel ch[2];
    for (uint32_t c = 0; c < channels; ++c) {
      // The byte indexes the coefficient table, so it is tested before the lookup.
      if (p[c] >= 7) {
        *error = "an ADPCM block with predictor " + std::to_string(p[c]);
        return false;
      }
      ch[c].c1 = kAdpcmCoefficients[p[c]][0];
      ch[c].c2 = kAdpcmCoefficients[p[c]][1];
    }
    // The header is grouped by field, not by channel: in stereo the predictors are at 0, the
    // deltas at 2, s1 at 6 and s2 at 10.
    const uint8_t* q = p + channels;
    for (uint32_t c = 0; c < channels; ++c) ch[c].delta = le16(q + 2 * c);
    q += 2 * channels;
    for (uint32_t c = 0; c < channels; ++c) ch[c].s1 = le16(q + 2 * c);
    q += 2 * channels;
    for (uint32_t c = 0; c < channels; ++c) ch[c].s2 = le16(q + 2 * c);
    if (out.size() + 2 * channels > kMaxDecodedSamples) {
      *error = "a decoded length past the bound";
      return false;
    }
    // The two header samples are output as they stand, s2 first because it is the older.
    for (uint32_t c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(ch[c].s2));
    for (uint32_t c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(ch[c].s1));
    // Each byte holds two samples, the high nibble first; in stereo the high
    // nibble is the first channel's.
    uint32_t c = 0;
    for (size_t i = at + header; i < end; ++i) {
      if (out.size() + 2 > kMaxDecodedSamples) {
        *error = "a decoded length past the bound";
        return false;
      }
      out.push_back(ch[c].Next(data[i] >> 4));
      // In mono this stays at 0, so both nibbles go to the one channel.
      c = (c + 1) % channels;
      out.push_back(ch[c].Next(data[i] & 0xF));
      c = (c + 1) % channels;
    }
  }
  return true;
}

bool XmaDecoderAvailable() { return avcodec_find_decoder(AV_CODEC_ID_XMA2) != nullptr; }

bool DecodeXma(std::span<const uint8_t> data, uint32_t channels, uint32_t sample_rate,
               uint32_t duration, std::vector<int16_t>& out, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_XMA2);
  if (codec == nullptr) {
    *error = "XMA data, and this build's libavcodec has no XMA decoder";
    return false;
  }
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Holds the addresses of the three pointers and frees them on every return path, including the
  // one where an allocation failed, since the libav free functions accept null pointers. Freeing
  // the context also frees its extradata.
  struct Release {
    AVCodecContext** c;
    AVPacket** p;
    AVFrame** f;
    ~Release() {
      av_frame_free(f);
      av_packet_free(p);
      avcodec_free_context(c);
    }
  } release{&ctx, &packet, &frame};
  if (ctx == nullptr || packet == nullptr || frame == nullptr) {
    *error = "no memory for the XMA decoder";
    return false;
  }
  ctx->sample_rate = static_cast<int>(sample_rate);
  av_channel_layout_default(&ctx->ch_layout, static_cast<int>(channels));
  // The decoder's set-up record: streams of two channels (the last one of
  // one), the encoded length and one block.
  ctx->extradata = static_cast<uint8_t*>(av_mallocz(kXmaExtraSize + AV_INPUT_BUFFER_PADDING_SIZE));
  if (ctx->extradata == nullptr) {
    *error = "no memory for the XMA decoder";
    return false;
  }
  // The size leaves out the zeroed padding, which libavcodec requires after the data.
  ctx->extradata_size = static_cast<int>(kXmaExtraSize);
  // Rounds up: 1 or 2 channels take one stream, 3 take two, 6 take three.
  const uint32_t streams = (channels + 1) / 2;
  ctx->extradata[0] = static_cast<uint8_t>(streams);
  put_le32(ctx->extradata + 6, duration);
  put_le32(ctx->extradata + 10, static_cast<uint32_t>(data.size()));
  put_le32(ctx->extradata + 18, duration);
  ctx->extradata[31] = 4;
  ctx->extradata[32] = 1;
  if (avcodec_open2(ctx, codec, nullptr) < 0) {
    *error = "the XMA decoder refused the entry's format";
    return false;
  }
  // Takes every frame the decoder has ready. Running out of frames counts as success; only an
  // unexpected layout or too many samples returns false.
  auto drain = [&]() -> bool {
    while (avcodec_receive_frame(ctx, frame) == 0) {
      const int ch = frame->ch_layout.nb_channels;
      if (ch != static_cast<int>(channels) || frame->format != AV_SAMPLE_FMT_FLTP) {
        *error = "the XMA decoder answered another layout";
        return false;
      }
      if (out.size() + size_t(frame->nb_samples) * channels > kMaxDecodedSamples) {
        *error = "a decoded length past the bound";
        return false;
      }
      for (int i = 0; i < frame->nb_samples; ++i)
        for (int c = 0; c < ch; ++c) {
          // The decoder gives one float plane per channel, and this loop interleaves them.
          // Clamping comes before scaling, so 1.0 becomes 32767 and -1.0 becomes -32767.
          const float v = reinterpret_cast<const float*>(frame->extended_data[c])[i];
          out.push_back(clamp16(static_cast<int>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
        }
      av_frame_unref(frame);
    }
    return true;
  };
  // Only whole packets are sent: 5000 bytes make two, and the last 904 are left out.
  for (size_t at = 0; at + kXmaPacketSize <= data.size(); at += kXmaPacketSize) {
    if (av_new_packet(packet, static_cast<int>(kXmaPacketSize)) < 0) {
      *error = "no memory for an XMA packet";
      return false;
    }
    std::copy_n(data.data() + at, kXmaPacketSize, packet->data);
    const int sent = avcodec_send_packet(ctx, packet);
    // Releases the packet's buffer on each round, before av_new_packet allocates another into the
    // same packet.
    av_packet_unref(packet);
    // A damaged packet is skipped, as the decoder itself skips bad frames.
    if (sent < 0 && sent != AVERROR(EAGAIN)) continue;
    if (!drain()) return false;
  }
  // A null packet tells the decoder that the input has ended, so the frames it still holds come
  // out in the last drain.
  avcodec_send_packet(ctx, nullptr);
  if (!drain()) return false;
  // The duration counts frames, and 0 means no trimming. A shorter result is not padded. The test
  // uses the size of the whole vector, so out must be empty on entry.
  if (duration != 0 && out.size() > size_t(duration) * channels) out.resize(size_t(duration) * channels);
  return true;
}

// The entry's offset must count from the file's start, as ReadWaveBank leaves it. The error
// pointer must be valid, because it is written without a test.
std::shared_ptr<const Pcm> DecodeWave(const WaveEntry& entry, std::span<const uint8_t> file,
                                      bool big_endian, std::string* error) {
  // The entry and the file arrive separately, and subspan requires a region that lies inside the
  // span.
  if (!RegionInside(entry.data_offset, entry.data_length, file.size())) {
    *error = "data outside the file";
    return nullptr;
  }
  const auto data = file.subspan(entry.data_offset, entry.data_length);
  auto pcm = std::make_shared<Pcm>();
  pcm->channels = entry.format.channels;
  pcm->sample_rate = entry.format.sample_rate;
  switch (entry.format.codec) {
    case WaveCodec::kPcm:
      if (entry.format.bits_per_sample == 8) {
        if (data.size() > kMaxDecodedSamples) {
          *error = "a decoded length past the bound";
          return nullptr;
        }
        pcm->samples.reserve(data.size());
        // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        for (uint8_t b : data) pcm->samples.push_back(static_cast<int16_t>((int(b) - 128) * 256));
      } else {
        if (data.size() / 2 > kMaxDecodedSamples) {
          *error = "a decoded length past the bound";
          return nullptr;
        }
        pcm->samples.reserve(data.size() / 2);
        // An odd last byte is left out.
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
          // The value is built as 0..65535 and the cast restores the sign: big-endian bytes FF FE
          // give -2.
          const int v = big_endian ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8);
          pcm->samples.push_back(static_cast<int16_t>(v));
        }
      }
      break;
    case WaveCodec::kAdpcm:
      if (!DecodeAdpcm(data, pcm->channels, entry.format.block_align, pcm->samples, error)) return nullptr;
      break;
    case WaveCodec::kXma:
      if (!DecodeXma(data, pcm->channels, pcm->sample_rate, entry.duration, pcm->samples, error))
        return nullptr;
      break;
    default:
      *error = "a codec this engine does not play";
      return nullptr;
  }
  pcm->samples.resize(pcm->frames() * pcm->channels);
  // Tested against the final frame count, so it must follow the resize. The sum is taken in 64
  // bits so that large fields cannot wrap past the test. A loop that does not fit is dropped
  // without failing the wave.
  if (entry.loop_length != 0 && uint64_t(entry.loop_start) + entry.loop_length <= pcm->frames()) {
    pcm->loop_start = entry.loop_start;
    pcm->loop_length = entry.loop_length;
  }
  return pcm;
}

}  // namespace tb::audio
