/* Wraps the raw image into the executable for the boot firmware. The Makefile gives the address. */
ENTRY(startup)
SECTIONS { .text : { startup = .; *(.text) } }
