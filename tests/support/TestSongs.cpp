/*
 * Synthesises test music as float samples and encodes it into sound files through FFmpeg. The
 * tone, noise and chord helpers add into a mono buffer, so overlapping sounds sum, and they drop
 * what would run past its end. clickTrack and drumSong place these sounds on a beat grid derived
 * from the tempo, with noise from a generator seeded by the options, so that a repeated run draws
 * the same noise. clickStart goes the other way, from samples to the time of an onset. writeSound
 * takes a finished Sound through sample conversion, encoding and muxing.
 */
#include "TestSongs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "platform/ffmpeg/Handles.h"
#include "platform/ffmpeg/MediaError.h"

namespace vexa::test {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// Adds `gain` × sin(2π·hz·t) × e^(−t/decay) from `at` on for `length` seconds.
void addTone(std::vector<float>& out, int rate, double at, double hz, double gain, double decay,
             double length) {
    // A start before zero moves to sample 0, which also keeps a negative number out of the
    // unsigned cast; the tone then plays from its own beginning.
    const auto first = static_cast<size_t>(std::max(0.0, at * rate));
    const auto count = static_cast<size_t>(length * rate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        out[first + i] += static_cast<float>(gain * std::sin(twoPi * hz * t) * std::exp(-t / decay));
    }
}

// Adds white noise fading as e^(−t/decay) for six decays, when about 0.25% of the gain is left; a
// decay of 0.01 s lasts 0.06 s. Each sample written draws one number from the shared generator, so
// adding, dropping or reordering bursts changes the noise of those after them.
void addNoiseBurst(std::vector<float>& out, int rate, double at, double gain, double decay,
                   std::mt19937& random) {
    std::uniform_real_distribution<float> uniform(-1, 1);
    const auto first = static_cast<size_t>(std::max(0.0, at * rate));
    const auto count = static_cast<size_t>(decay * 6 * rate);
    for (size_t i = 0; i < count && first + i < out.size(); ++i)
        out[first + i] +=
            static_cast<float>(gain * std::exp(-static_cast<double>(i) / rate / decay)) * uniform(random);
}

// Triads of I–vi–IV–V in C, as frequencies; bars cycle through them.
constexpr double chords[4][3] = {
    {261.63, 329.63, 392.00}, {220.00, 261.63, 329.63}, {174.61, 220.00, 261.63}, {196.00, 246.94, 293.66}};

// Wraps `chord` round the four triads, so 5 plays the second; it must not be negative. With a
// decay of twice the length the chord is still at e^(−0.5), about 61%, when it ends.
void addChord(std::vector<float>& out, int rate, double at, int chord, double gain, double length) {
    for (double hz : chords[chord % 4])
        addTone(out, rate, at, hz, gain, length * 2, length);
}

// FFmpeg reports failure as a negative number. Zero and positive results pass, as swr_convert
// returns a count of samples.
void checkSound(int result, const std::string& what) {
    if (result < 0) throw std::runtime_error("writeSound: " + what + ": " + ffmpeg::errorText(result));
}

struct SoundFormat {
    const char* container;
    AVCodecID codec;
};

// The comparison is case-sensitive, and an extension other than these two gets AAC in MP4.
SoundFormat soundFormat(const std::filesystem::path& file) {
    if (file.extension() == ".wav") return {"wav", AV_CODEC_ID_PCM_S16LE};
    if (file.extension() == ".mp3") return {"mp3", AV_CODEC_ID_MP3};
    return {"mp4", AV_CODEC_ID_AAC};
}

} // namespace

Sound clickTrack(const ClickTrack& track) {
    Sound sound;
    sound.sampleRate = track.sampleRate;
    sound.samples.assign(static_cast<size_t>(track.seconds * track.sampleRate), 0);
    std::mt19937 random(track.seed);
    const double period = 60 / track.bpm;
    int bar = 0;
    // Each time is computed from the beat's index, not by repeated adding, so rounding errors
    // don't pile up. At 120 bpm the period is 0.5 s, which puts beat 3 at firstBeat + 1.5.
    for (int beat = 0; track.firstBeat + beat * period < track.seconds; ++beat) {
        const double at = track.firstBeat + beat * period;
        addNoiseBurst(sound.samples, sound.sampleRate, at, 0.5, 0.01, random);
        // With accentBeat 2, beats 2, 6 and 10 are accented. `bar` moves on only here, so the
        // first accent gets the first chord, and each chord lasts the four beats to the next
        // accent.
        if (track.accentBeat >= 0 && beat >= track.accentBeat && (beat - track.accentBeat) % 4 == 0) {
            addTone(sound.samples, sound.sampleRate, at, 55, 0.8, 0.15, 0.6);
            addChord(sound.samples, sound.sampleRate, at, bar++, 0.08, 4 * period);
        }
    }
    return sound;
}

std::vector<double> beatTimes(const DrumSong& song) {
    std::vector<double> times;
    const double period = 60 / song.bpm;
    // Stops 0.05 s before the end, so no beat starts with hardly any sound after it. The default
    // song has 359 beats, from 0.5 s to 179.5 s. drumSong takes its beats from this list, so the
    // two agree exactly.
    for (double at = song.firstBeat; at < song.seconds - 0.05; at += period)
        times.push_back(at);
    return times;
}

Sound drumSong(const DrumSong& song) {
    const int rate = song.sampleRate;
    std::vector<float> mono(static_cast<size_t>(song.seconds * rate), 0);
    std::mt19937 random(song.seed);
    const double period = 60 / song.bpm;
    const std::vector<double> beats = beatTimes(song);
    for (size_t i = 0; i < beats.size(); ++i) {
        const double at = beats[i];
        // Beat index 6, for example, is the third beat of the second bar: inBar 2, a kick, over
        // chord 1.
        const int inBar = static_cast<int>(i % 4);
        const int chord = static_cast<int>(i / 4);
        if (inBar == 0 || inBar == 2) {
            addTone(mono, rate, at, 60, 0.7, 0.08, 0.4); // kick
        } else {
            addNoiseBurst(mono, rate, at, 0.35, 0.04, random); // snare
            addTone(mono, rate, at, 190, 0.2, 0.05, 0.2);
        }
        addNoiseBurst(mono, rate, at, 0.08, 0.008, random); // hi-hat on the beat
        // At 120 bpm the off-beat comes 0.25 s after the beat, or 0.333 s when swung.
        addNoiseBurst(mono, rate, at + period * (song.swung ? 2.0 / 3 : 0.5), 0.06, 0.008, random);
        // The triad's first note two octaves down, so 261.63 Hz becomes about 65.4 Hz.
        addTone(mono, rate, at, chords[chord % 4][0] / 4, 0.25, period, period); // bass
        if (inBar == 0) addChord(mono, rate, at, chord, 0.05, 4 * period);
    }
    Sound sound;
    sound.sampleRate = rate;
    sound.channels = 2;
    sound.samples.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) {
        // Summed sounds can pass full scale, so the mix is limited before it is split. The right
        // channel is slightly quieter, which makes the two channels differ.
        const float v = std::clamp(mono[i], -1.0f, 1.0f);
        sound.samples[2 * i] = v;
        sound.samples[2 * i + 1] = 0.9f * v;
    }
    return sound;
}

double clickStart(std::span<const float> samples, int rate, double near) {
    const auto at = [&](double seconds) {
        return samples.begin() +
               std::clamp<ptrdiff_t>(std::lround(seconds * rate), 0, static_cast<ptrdiff_t>(samples.size()));
    };
    const auto from = at(near - 0.1), to = at(near + 0.1);
    const auto loudness = [](float a, float b) { return std::abs(a) < std::abs(b); };
    const auto loudest = std::max_element(from, to, loudness);
    const float quarter = loudest == to ? 0 : std::abs(*loudest) / 4;
    const auto start = std::find_if(from, to, [&](float v) { return quarter > 0 && std::abs(v) >= quarter; });
    return static_cast<double>(start - samples.begin()) / rate;
}

// The order of steps matters: the encoder is opened before its parameters are copied to the
// stream, and the file is opened before the header is written. The trailer comes after the last
// packet.
void writeSound(const std::filesystem::path& file, const Sound& sound, int delay) {
    av_log_set_level(AV_LOG_ERROR);
    const bool wav = file.extension() == ".wav";
    const SoundFormat format = soundFormat(file);
    AVFormatContext* rawOutput = nullptr;
    checkSound(avformat_alloc_output_context2(&rawOutput, nullptr, format.container, file.c_str()), "output");
    const ffmpeg::OutputPtr output(rawOutput);
    const AVCodec* codec = avcodec_find_encoder(format.codec);
    const ffmpeg::CodecContextPtr encoder = ffmpeg::makeCodecContext(codec);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (!codec || !codec->sample_fmts || !encoder || !stream)
        throw std::runtime_error("writeSound: no encoder");
    // The MP3 encoders take planar samples of more than one kind; each codec's first is good.
    encoder->sample_fmt = codec->sample_fmts[0];
    encoder->sample_rate = sound.sampleRate;
    av_channel_layout_default(&encoder->ch_layout, sound.channels);
    // PCM's rate follows from its format, so none is asked for; the others get 128000 bits per
    // second in stereo.
    encoder->bit_rate = wav ? 0 : 64000 * sound.channels;
    // One tick is one sample, so timestamps below are plain sample positions and `delay` can be
    // added to them directly.
    encoder->time_base = AVRational{1, sound.sampleRate};
    // Containers such as MP4 keep the codec's setup data in their header instead of in the
    // packets. The encoder has to know this before it is opened.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    checkSound(avcodec_open2(encoder.get(), codec, nullptr), "opening the encoder");
    checkSound(avcodec_parameters_from_context(stream->codecpar, encoder.get()), "parameters");
    stream->time_base = encoder->time_base;
    checkSound(avio_open(&output->pb, file.c_str(), AVIO_FLAG_WRITE), "opening " + file.string());
    checkSound(avformat_write_header(output.get(), nullptr), "header");

    SwrContext* rawConverter = nullptr;
    // Only the sample format changes, from interleaved float to the encoder's own. Rate and layout
    // stay the same, so each call gives as many samples as it takes.
    checkSound(swr_alloc_set_opts2(&rawConverter, &encoder->ch_layout, encoder->sample_fmt, sound.sampleRate,
                                   &encoder->ch_layout, AV_SAMPLE_FMT_FLT, sound.sampleRate, 0, nullptr),
               "converter");
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> converter(rawConverter,
                                                                 [](SwrContext* s) { swr_free(&s); });
    checkSound(swr_init(converter.get()), "converter");

    const ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    const ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    // An encoder that takes frames of any length, such as PCM, reports 0. With 4096, a sound of
    // 10000 samples goes in as 4096, 4096 and 1808.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 4096;
    // Writes out each packet the encoder has ready. EAGAIN means it wants another frame first, and
    // EOF that it has been flushed and emptied.
    const auto drain = [&] {
        for (;;) {
            const int received = avcodec_receive_packet(encoder.get(), packet.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            checkSound(received, "encoding");
            // Writing the header may have changed the stream's time base, so it can differ from
            // the encoder's.
            av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            checkSound(av_interleaved_write_frame(output.get(), packet.get()), "writing");
        }
    };
    // Samples per channel, the unit of `done` and `count`; the offset into the interleaved data is
    // therefore multiplied by the channels.
    const int64_t total = static_cast<int64_t>(sound.samples.size()) / sound.channels;
    for (int64_t done = 0; done < total; done += frameSize) {
        const int count = static_cast<int>(std::min<int64_t>(frameSize, total - done));
        frame->format = encoder->sample_fmt;
        frame->sample_rate = sound.sampleRate;
        frame->nb_samples = count;
        checkSound(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout), "layout");
        checkSound(av_frame_get_buffer(frame.get(), 0), "frame");
        const uint8_t* in[1] = {
            reinterpret_cast<const uint8_t*>(sound.samples.data() + done * sound.channels)};
        checkSound(swr_convert(converter.get(), frame->data, count, in, count), "converting");
        frame->pts = delay + done;
        checkSound(avcodec_send_frame(encoder.get(), frame.get()), "encoding");
        // Unreferencing also resets the frame's fields, which is why format, rate and layout are
        // set again on each pass.
        av_frame_unref(frame.get());
        drain();
    }
    // A null frame marks the end of input, and the encoder then gives up the packets it was still
    // holding.
    checkSound(avcodec_send_frame(encoder.get(), nullptr), "flushing");
    drain();
    checkSound(av_write_trailer(output.get()), "trailer");
}

} // namespace vexa::test
