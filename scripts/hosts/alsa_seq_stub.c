/* Stands in for the ALSA sequencer for Qtractor on a machine whose kernel has no sound support.

   Debian's Qtractor will not start its engine without an ALSA sequencer, and a container or a CI
   machine usually has no /dev/snd. Preloaded (LD_PRELOAD), this library answers every sequencer
   call that needs the kernel: one client with no other clients to see, ports that are made and
   dropped, a queue that never moves, no MIDI events coming in and every event going out dropped.
   Audio goes through JACK as usual; only MIDI is gone. The calls that merely fill or read the
   library's own structures go to the real libasound.

   Built by qtractor.sh: gcc -shared -fPIC -o alsa_seq_stub.so alsa_seq_stub.c */

#define _GNU_SOURCE
#include <alsa/asoundlib.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct stub_seq
{
    int pipe_fds[2]; /* the read end is the poll descriptor: it never becomes readable */
    int next_port;
};

int snd_seq_open (snd_seq_t** handle, const char* name, int streams, int mode)
{
    (void) name; (void) streams; (void) mode;
    struct stub_seq* seq = calloc (1, sizeof (struct stub_seq));
    if (seq == NULL || pipe (seq->pipe_fds) != 0)
        return -ENOMEM;
    *handle = (snd_seq_t*) seq;
    return 0;
}

int snd_seq_close (snd_seq_t* handle)
{
    struct stub_seq* seq = (struct stub_seq*) handle;
    close (seq->pipe_fds[0]);
    close (seq->pipe_fds[1]);
    free (seq);
    return 0;
}

int snd_seq_client_id (snd_seq_t* handle) { (void) handle; return 128; }
int snd_seq_set_client_name (snd_seq_t* handle, const char* name) { (void) handle; (void) name; return 0; }
int snd_seq_alloc_queue (snd_seq_t* handle) { (void) handle; return 0; }
int snd_seq_free_queue (snd_seq_t* handle, int q) { (void) handle; (void) q; return 0; }
int snd_seq_control_queue (snd_seq_t* handle, int q, int type, int value, snd_seq_event_t* ev)
{ (void) handle; (void) q; (void) type; (void) value; (void) ev; return 0; }

int snd_seq_create_simple_port (snd_seq_t* handle, const char* name, unsigned int caps, unsigned int type)
{
    (void) name; (void) caps; (void) type;
    return ((struct stub_seq*) handle)->next_port++;
}

int snd_seq_delete_simple_port (snd_seq_t* handle, int port) { (void) handle; (void) port; return 0; }
int snd_seq_drain_output (snd_seq_t* handle) { (void) handle; return 0; }
int snd_seq_drop_input (snd_seq_t* handle) { (void) handle; return 0; }
int snd_seq_drop_output (snd_seq_t* handle) { (void) handle; return 0; }
int snd_seq_event_input (snd_seq_t* handle, snd_seq_event_t** ev) { (void) handle; *ev = NULL; return -EAGAIN; }
int snd_seq_event_input_pending (snd_seq_t* handle, int fetch) { (void) handle; (void) fetch; return 0; }
int snd_seq_event_output (snd_seq_t* handle, snd_seq_event_t* ev) { (void) handle; (void) ev; return 0; }
int snd_seq_event_output_direct (snd_seq_t* handle, snd_seq_event_t* ev) { (void) handle; (void) ev; return 0; }
int snd_seq_get_any_client_info (snd_seq_t* handle, int client, snd_seq_client_info_t* info)
{ (void) handle; (void) client; (void) info; return -ENOENT; }
int snd_seq_get_any_port_info (snd_seq_t* handle, int client, int port, snd_seq_port_info_t* info)
{ (void) handle; (void) client; (void) port; (void) info; return -ENOENT; }
int snd_seq_get_port_info (snd_seq_t* handle, int port, snd_seq_port_info_t* info)
{
    /* one of our own ports: the engine reads it back to set its timestamping */
    (void) handle;
    memset (info, 0, snd_seq_port_info_sizeof());
    snd_seq_port_info_set_client (info, 128);
    snd_seq_port_info_set_port (info, port);
    return 0;
}
int snd_seq_set_port_info (snd_seq_t* handle, int port, snd_seq_port_info_t* info)
{ (void) handle; (void) port; (void) info; return 0; }

int snd_seq_get_queue_status (snd_seq_t* handle, int q, snd_seq_queue_status_t* status)
{
    (void) handle; (void) q;
    memset (status, 0, snd_seq_queue_status_sizeof());
    return 0;
}

int snd_seq_get_queue_tempo (snd_seq_t* handle, int q, snd_seq_queue_tempo_t* tempo)
{
    (void) handle; (void) q;
    memset (tempo, 0, snd_seq_queue_tempo_sizeof());
    snd_seq_queue_tempo_set_tempo (tempo, 500000);
    snd_seq_queue_tempo_set_ppq (tempo, 96);
    snd_seq_queue_tempo_set_skew (tempo, 0x10000);
    snd_seq_queue_tempo_set_skew_base (tempo, 0x10000);
    return 0;
}

int snd_seq_set_queue_tempo (snd_seq_t* handle, int q, snd_seq_queue_tempo_t* tempo)
{ (void) handle; (void) q; (void) tempo; return 0; }
int snd_seq_set_queue_timer (snd_seq_t* handle, int q, snd_seq_queue_timer_t* timer)
{ (void) handle; (void) q; (void) timer; return 0; }

int snd_seq_poll_descriptors_count (snd_seq_t* handle, short events) { (void) handle; (void) events; return 1; }

int snd_seq_poll_descriptors (snd_seq_t* handle, struct pollfd* pfds, unsigned int space, short events)
{
    if (space < 1)
        return 0;
    pfds[0].fd = ((struct stub_seq*) handle)->pipe_fds[0];
    pfds[0].events = events;
    pfds[0].revents = 0;
    return 1;
}

int snd_seq_query_next_client (snd_seq_t* handle, snd_seq_client_info_t* info) { (void) handle; (void) info; return -ENOENT; }
int snd_seq_query_next_port (snd_seq_t* handle, snd_seq_port_info_t* info) { (void) handle; (void) info; return -ENOENT; }
int snd_seq_query_port_subscribers (snd_seq_t* handle, snd_seq_query_subscribe_t* subs) { (void) handle; (void) subs; return -ENOENT; }
int snd_seq_remove_events (snd_seq_t* handle, snd_seq_remove_events_t* info) { (void) handle; (void) info; return 0; }
int snd_seq_subscribe_port (snd_seq_t* handle, snd_seq_port_subscribe_t* sub) { (void) handle; (void) sub; return 0; }
int snd_seq_unsubscribe_port (snd_seq_t* handle, snd_seq_port_subscribe_t* sub) { (void) handle; (void) sub; return -ENOENT; }
