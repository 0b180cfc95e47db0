#pragma once

#include <AL/al.h>
#include <sndfile.h>

#include <string>

namespace e2d {
namespace audio {

/**
 * Sound files decoded into one block of PCM for an OpenAL buffer. Each returns a malloc'ed block
 * the caller frees, with its size in bytes, OpenAL format and rate; null (with one log line naming
 * the file) when the file cannot be used. Stateless; any thread.
 */

/** "wav" in any case, or no extension: the raw reader; anything else: the converting reader. */
void* CDLoadAudioData(const std::string& filePath, ALsizei* outDataSize, ALenum* outDataFormat,
                      ALsizei* outSampleRate);
/** The file's own samples as they lie: only unsigned 8-bit, or little-endian 16-bit, PCM of one
 *  or two channels. */
void* CDLoadPCMAudioFileData(const std::string& filePath, ALsizei* outDataSize,
                             ALenum* outDataFormat, ALsizei* outSampleRate);
/** Anything libsndfile decodes, of one or two channels, as signed 16-bit interleaved PCM at the
 *  file's own rate. */
void* CDLoadConvertedAudioData(const std::string& filePath, ALsizei* outDataSize,
                               ALenum* outDataFormat, ALsizei* outSampleRate);

/** Whether CDLoadAudioData takes the raw reader for this path. */
bool CDUsesRawReader(const std::string& filePath);

/** Opens a sound file for reading through a descriptor of its own, opened close-on-exec (no
 *  program the process starts inherits it, however long the file stays open) and without
 *  waiting (only a regular file is taken: a FIFO is refused, never waited on). Null, with
 *  `*problem` "no such file", "not a regular file" or "not a sound file", when it cannot be
 *  had. What every sound file of the engine is opened by. */
SNDFILE* openSoundFile(const std::string& path, SF_INFO* info, const char** problem);

} // namespace audio
} // namespace e2d
