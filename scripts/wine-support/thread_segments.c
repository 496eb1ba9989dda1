/* Preloaded into Wine's i386 processes under qemu-i386 (with mmap_noreplace.c).
 *
 * qemu-user 7.2 keeps one global descriptor table for all the threads of a process, where the
 * kernel switches the thread-local entries with each thread. glibc's %gs (and Wine's %fs, when
 * Wine takes a GDT entry for it) use one such entry with a different base in every thread, so
 * the entry holds the base of the thread that set it last; a thread that reloads the segment
 * register (qemu does at every return from a signal handler, Wine in its handlers) gets another
 * thread's thread-local storage or TEB. Wine's server interrupts threads with SIGUSR1, so a Wine
 * process with more than one thread crashes at random ("stack smashing detected", jumps to
 * nowhere).
 *
 * Here each thread gets an entry of its own in the local descriptor table, which qemu keeps
 * right: glibc's %gs is moved to one at the start of every thread, and Wine's request for a GDT
 * entry for %fs is refused, which makes Wine use LDT entries for its TEBs (it leaves entries
 * below 512 for libc's use when %gs is an LDT selector). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__i386__)

struct user_desc_bits {
  unsigned int entry_number;
  unsigned int base_addr;
  unsigned int limit;
  unsigned int seg_32bit : 1;
  unsigned int contents : 2;
  unsigned int read_exec_only : 1;
  unsigned int limit_in_pages : 1;
  unsigned int seg_not_present : 1;
  unsigned int useable : 1;
};

enum { first_entry = 1, entry_count = 511 }; /* below Wine's own, which start at 512 */
static volatile unsigned char entry_used[first_entry + entry_count];
static volatile int create_lock;

static unsigned short get_gs(void) {
  unsigned short gs;
  __asm__ volatile("movw %%gs, %0" : "=r"(gs));
  return gs;
}
static void set_gs(unsigned short gs) { __asm__ volatile("movw %0, %%gs" : : "r"(gs) : "memory"); }
static unsigned int tls_base(void) {
  unsigned int base;
  __asm__ volatile("movl %%gs:0, %0" : "=r"(base)); /* glibc's TCB points to itself */
  return base;
}

static int write_entry(int syscall_number, unsigned int entry, unsigned int base) {
  struct user_desc_bits desc;
  memset(&desc, 0, sizeof desc);
  desc.entry_number = entry;
  desc.base_addr = base;
  desc.limit = 0xfffff;
  desc.seg_32bit = 1;
  desc.limit_in_pages = 1;
  desc.useable = 1;
  if (syscall_number == SYS_modify_ldt) return (int)syscall(SYS_modify_ldt, 1, &desc, sizeof desc);
  return (int)syscall(SYS_set_thread_area, &desc);
}

/* Moves this thread's %gs to an LDT entry of its own with the same base. */
static void own_entry(void) {
  unsigned short gs = get_gs();
  if (gs & 4) return; /* already in the LDT */
  for (unsigned int entry = first_entry; entry < first_entry + entry_count; ++entry) {
    if (__sync_lock_test_and_set(&entry_used[entry], 1)) continue;
    if (write_entry(SYS_modify_ldt, entry, tls_base()) != 0) {
      entry_used[entry] = 0;
      return;
    }
    set_gs((unsigned short)((entry << 3) | 7));
    return;
  }
}

static pthread_key_t entry_key;

static void entry_release(void* unused) {
  (void)unused;
  unsigned short gs = get_gs();
  if (gs & 4) entry_used[gs >> 3] = 0; /* the entry stays valid until the thread is gone */
}

struct start {
  void* (*routine)(void*);
  void* arg;
  sigset_t mask;
};

static void* thread_start(void* raw) {
  struct start start = *(struct start*)raw;
  free(raw);
  own_entry();
  pthread_setspecific(entry_key, (void*)1);
  pthread_sigmask(SIG_SETMASK, &start.mask, NULL);
  return start.routine(start.arg);
}

static unsigned short gdt_gs;

__attribute__((constructor)) static void main_thread_entry(void) {
  gdt_gs = get_gs();
  pthread_key_create(&entry_key, entry_release);
  own_entry(); /* the first LDT write, before any other thread: qemu gives the LDT to this one */
}

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

/* glibc hands the new thread's TLS entry to clone by the number in the caller's %gs, which must
 * be the GDT entry then: for the call, the caller goes back to it with its own base written
 * there, signals blocked and other creators waiting. */
int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
  static create_fn real;
  if (real == NULL) real = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  struct start* start = malloc(sizeof *start);
  if (start == NULL) return EAGAIN;
  start->routine = routine;
  start->arg = arg;
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &start->mask);
  while (__sync_lock_test_and_set(&create_lock, 1)) sched_yield();
  unsigned short own = get_gs();
  int result;
  if ((own & 4) && gdt_gs != 0) {
    write_entry(SYS_set_thread_area, gdt_gs >> 3, tls_base());
    set_gs(gdt_gs);
    result = real(thread, attr, thread_start, start);
    set_gs(own);
  } else {
    result = real(thread, attr, thread_start, start);
  }
  __sync_lock_release(&create_lock);
  pthread_sigmask(SIG_SETMASK, &start->mask, NULL);
  if (result != 0) free(start);
  return result;
}

/* Wine asks for a GDT entry for %fs through syscall(); refused, it uses LDT entries. */
long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(args, long);
  va_end(args);
  if (number == SYS_set_thread_area) {
    const struct user_desc_bits* desc = (const struct user_desc_bits*)a[0];
    if (desc != NULL && desc->entry_number == (unsigned int)-1) {
      errno = ENOSYS;
      return -1;
    }
  }
  static long (*real)(long, ...);
  if (real == NULL) real = (long (*)(long, ...))dlsym(RTLD_NEXT, "syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

#endif
