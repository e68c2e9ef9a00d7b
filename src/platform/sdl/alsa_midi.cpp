/*
 * Lists the ALSA sequencer ports that can receive MIDI once, when TSystemMidiPorts is built, and
 * opens them by index through TAlsaMidiOut; index -1 opens the FluidSynth synthesiser instead.
 * Each opened output is its own sequencer client with one read port connected to the target, so
 * destroying an output closes only that client. Send turns raw MIDI bytes into sequencer events
 * through an ALSA MIDI encoder and delivers them directly, not through a queue.
 */
#include <alsa/asoundlib.h>

#include "platform/sdl/midiports.h"

namespace kiso::platform {
namespace {

// A port of the ALSA sequencer, named "client name: port name".
struct TAlsaPort {
    int client;
    int port;
    std::string name;
};

// ALSA writes its errors to stderr unless told otherwise; a missing sequencer is normal here.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

snd_seq_t* OpenSequencer() {
    // Installed before every open, so a system without a sequencer leaves nothing on stderr.
    snd_lib_error_set_handler(&QuietAlsa);
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return nullptr;
    snd_seq_set_client_name(seq, "KisoPlayer");
    return seq;
}

std::vector<TAlsaPort> ListAlsaPorts() {
    std::vector<TAlsaPort> ports;
    snd_seq_t* seq = OpenSequencer();
    if (!seq) return ports;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // A port must accept both writes and write subscriptions; without either it cannot receive the
    // connection made in Open.
    constexpr unsigned kWanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    // Starting at -1 makes the first query_next_client return the lowest client; the port scan
    // below starts at port -1 the same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Skips the system client and this listing's own client, so neither is offered as a
        // target.
        if (id == SND_SEQ_CLIENT_SYSTEM || id == snd_seq_client_id(seq)) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            if ((snd_seq_port_info_get_capability(port) & kWanted) != kWanted) continue;
            ports.push_back({id, snd_seq_port_info_get_port(port),
                             std::string(snd_seq_client_info_get_name(client)) + ": " +
                                 snd_seq_port_info_get_name(port)});
        }
    }
    snd_seq_close(seq);
    return ports;
}

class TAlsaMidiOut final : public IMidiOut {
  public:
    static std::unique_ptr<TAlsaMidiOut> Open(const TAlsaPort& target) {
        snd_seq_t* seq = OpenSequencer();
        if (!seq) return nullptr;
        // Owned from here on, so every failing step below closes the sequencer through the
        // destructor.
        auto out = std::unique_ptr<TAlsaMidiOut>(new TAlsaMidiOut(seq));
        out->port_ = snd_seq_create_simple_port(
            seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (out->port_ < 0 || snd_seq_connect_to(seq, out->port_, target.client, target.port) < 0 ||
            snd_midi_event_new(kMaxMessage, &out->encoder_) < 0) {
            return nullptr;
        }
        return out;
    }

    ~TAlsaMidiOut() override {
        if (encoder_) snd_midi_event_free(encoder_);
        snd_seq_close(seq_);
    }

    void Send(const uint8_t* bytes, size_t size) override {
        if (size == 0 || size > kMaxMessage) return;
        // Clears the encoder's state left from earlier messages, so each call is encoded on its
        // own.
        snd_midi_event_reset_encode(encoder_);
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // NONE means the bytes did not form a complete message; such input is dropped silently,
        // like an empty or oversized one.
        if (snd_midi_event_encode(encoder_, bytes, static_cast<long>(size), &event) <= 0 ||
            event.type == SND_SEQ_EVENT_NONE) {
            return;
        }
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        // Goes straight to every subscriber of port_ without a queue, so the event leaves when
        // Send is called.
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq_, &event);
    }

    // Controller 121 (reset all controllers) and 123 (all notes off) on every channel.
    void Reset() override {
        // 16 channels times two controllers makes 32 messages; channel 3, for example, gets B3 79
        // 00 and then B3 7B 00.
        for (uint8_t channel = 0; channel < 16; ++channel) {
            for (uint8_t controller : {uint8_t{121}, uint8_t{123}}) {
                const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
                Send(message, sizeof message);
            }
        }
    }

  private:
    static constexpr size_t kMaxMessage = 65536;

    explicit TAlsaMidiOut(snd_seq_t* seq) : seq_(seq) {}

    snd_seq_t* seq_;
    int port_ = -1;
    snd_midi_event_t* encoder_ = nullptr;
};

class TSystemMidiPorts final : public IMidiPorts {
  public:
    TSystemMidiPorts(std::string sound_font, bool alsa_ports) : sound_font_(std::move(sound_font)) {
        // Ports are listed only here, and the indices given to Open refer to this snapshot; with
        // alsa_ports false the list stays empty.
        if (alsa_ports) ports_ = ListAlsaPorts();
    }

    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        for (const TAlsaPort& port : ports_)
            names.push_back(port.name);
        return names;
    }

    std::unique_ptr<IMidiOut> Open(int32_t index) override {
        if (index == -1) return OpenFluidSynth(sound_font_);
        if (index < 0 || index >= static_cast<int32_t>(ports_.size())) return nullptr;
        return TAlsaMidiOut::Open(ports_[static_cast<size_t>(index)]);
    }

  private:
    std::string sound_font_;
    std::vector<TAlsaPort> ports_;
};

}  // namespace

std::unique_ptr<IMidiPorts> OpenMidiPorts(const std::string& sound_font, bool alsa_ports) {
    return std::make_unique<TSystemMidiPorts>(sound_font, alsa_ports);
}

}  // namespace kiso::platform
