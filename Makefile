define help
make [KERNEL=FILE]  make loader.elf; without KERNEL it carries the demo kernel and goes to O/demo
make run            make it and boot it on the simulated board (takes KERNEL)
make test           run the tests
make test-linux     build a small Linux kernel, once, and boot it
make bench          print what a boot costs (takes KERNEL; the default is the MIPS libc.so.6)
make check-format   hold the sources against .clang-format
make clean          remove what the build made

O=FOLDER            the output folder (build)
CROSS_COMPILE=      the prefix of the MIPS tools (mips-linux-gnu-)
V=1                 show the commands

./dev takes the same arguments, and first installs the Debian packages that are missing.
endef

export O ?= build
export CROSS_COMPILE ?= mips-linux-gnu-
ifneq ($(words $(O)),1)
$(error O must name one folder, without spaces)
endif

ifeq ($(origin KERNEL),undefined)
image := $(O)/demo
bench_kernel = $(shell $(CROSS_COMPILE)gcc -print-file-name=libc.so.6)
else
image := $(O)
bench_kernel = $(value KERNEL)
endif
# The kernel's path reaches the shell only as $kernel_file; exporting KERNEL would expand it.
unexport KERNEL

MAKEFLAGS += --no-builtin-rules
.DELETE_ON_ERROR:
.PHONY: all run test test-linux bench check-format clean help FORCE need-gtest
ifneq ($(V),1)
.SILENT:
endif

step = @mkdir -p $(@D) && printf '  %-7s %s\n' $1 $@
need = @$2 >/dev/null 2>&1 || { echo "The package $1 is missing: ./dev installs it" >&2; exit 1; }
# Touches the target only if the command prints something new, or if the paths that the lists of
# header dependencies are written in have changed.
remember = @mkdir -p $(@D) && now=$$(pwd; echo $@; $1) && \
    { echo "$$now" | cmp -s - $@ || echo "$$now" >$@; }
address = $(shell sed -n 's/^$1 = \(0x.*\);/\1/p' boot/loader.ld)
kernel_begin := $(call address,kernel_begin)
image_begin := $(call address,image_begin)

image_files = $(addprefix $1/loader.,elf bin linked.elf)
report = @echo "$1/loader.elf: kernel $$(wc -c <$1/loader.kernel) bytes," \
    "stream $$(wc -c <$1/loader.lzma) bytes, image $$(wc -c <$1/loader.bin) bytes"

all: $(call image_files,$(image))
	$(call report,$(image))

help:
	@:$(info $(help))

# ---- MIPS code

mips := $(O)/mips
sdk := /usr/include/lzma
console_objects := $(addprefix $(mips)/console/,output.o format_number.o formatter.o)
loader_objects := $(mips)/boot/startup.o $(console_objects) \
    $(addprefix $(mips)/decompress/,main.o stream.o decode.o sdk_adapter.o LzmaDec.o)
demo_objects := $(mips)/sim/demo_kernel.o $(console_objects)
warnings := -Wall -Wextra -Wshadow -Wconversion -Werror

# The cores have no FPU, and nothing sets up gp or a global offset table.
mips_flags := -EB -mabi=32 -march=mips32r2 -msoft-float -mno-abicalls -fno-pic -G0
# Tuning for the family's core saves a boot 0.8% of its instructions.
mips_flags += -mtune=24kc
# No C library: of the system's headers only the compiler's own.
mips_flags += -ffreestanding -fno-stack-protector -nostdinc -iwithprefix include -I. -Iinclude
# A section for each function and variable, to drop unused code and to order the zeroed block.
mips_flags += -ffunction-sections -fdata-sections
# The image's only constants are its strings, each whole and filled up to a word and no further.
mips_flags += -fno-merge-constants -fno-jump-tables -Wa,--no-pad-sections
# The SDK's folder alone, not the host's headers around it; its probability cells are words.
mips_flags += -isystem $(sdk) -D_LZMA_PROB32
# Not -MMD, which would leave the SDK's headers out of the dependencies.
mips_flags += -g -MD -MP
mips_cxx_flags := -std=c++20 -Os -fno-exceptions -fno-rtti $(warnings)

$(mips)/toolchain: FORCE
	$(call need,g++-mips-linux-gnu,command -v $(CROSS_COMPILE)g++)
	$(call need,lzma-alone,command -v lzma_alone)
	$(call need,lzma-dev,test -f $(sdk)/LzmaDec.c)
	$(call need,xz-utils,command -v xz)
	$(call remember,$(CROSS_COMPILE)g++ --version)

$(mips)/%.o: %.cpp Makefile $(mips)/toolchain
	$(call step,CXX)
	$(CROSS_COMPILE)g++ $(mips_flags) $(mips_cxx_flags) -c $< -o $@

$(mips)/%.o: %.S Makefile $(mips)/toolchain
	$(call step,AS)
	$(CROSS_COMPILE)gcc $(mips_flags) $(warnings) -Wa,--fatal-warnings -c $< -o $@

# A boot's time is spent here. Scheduling before register allocation makes the decoder's loop spill
# registers: 8% more instructions. The partial link drops all that the adapter does not call.
$(mips)/decompress/LzmaDec.o: Makefile $(mips)/toolchain
	$(call step,CC)
	$(CROSS_COMPILE)gcc $(mips_flags) -Idecompress/libc -O2 -fno-schedule-insns \
	    -r -nostdlib -Wl,--gc-sections,-u,LzmaDec_Init,-u,LzmaDec_DecodeToDic $(sdk)/LzmaDec.c -o $@

$(mips)/loader.ld: boot/loader.ld include/processor.h Makefile $(mips)/toolchain
	$(call step,CPP)
	$(CROSS_COMPILE)gcc -E -P -undef -nostdinc -Iinclude -x assembler-with-cpp $< -o $@

$(mips)/demo_kernel.bin: sim/demo_kernel.ld $(demo_objects) boot/loader.ld
	$(call step,LD)
	$(CROSS_COMPILE)ld -EB -T $< -Ttext=$(kernel_begin) $(demo_objects) -o $@
	$(CROSS_COMPILE)objcopy -O binary $@

# ---- An image, in a folder of its own: kernel, stream, link, raw image, executable

image_folders := $(sort $(image) $(O)/demo $(O)/bench)
$(O)/loader.kernel: export kernel_file := $(value KERNEL)
$(O)/bench/loader.kernel: export kernel_file = $(bench_kernel)
$(O)/bench/loader.kernel: $(mips)/toolchain
$(O)/demo/loader.kernel: export kernel_file := $(mips)/demo_kernel.bin
$(O)/demo/loader.kernel: $(mips)/demo_kernel.bin

$(image_folders:=/loader.kernel): FORCE
	boot/take_kernel "$$kernel_file" $(@D) $$(($(image_begin) - $(kernel_begin)))

# xz cannot write the kernel's size into the header, so it only gives the second opinion; should it
# fail after the last byte, the echo spoils the comparison. The old image goes first, here and at
# the link, so that a failure leaves nothing to flash.
$(image_folders:=/loader.lzma): %.lzma: %.kernel Makefile $(mips)/toolchain
	$(call step,LZMA)
	rm -f $(call image_files,$(@D))
	log=$$(lzma_alone e $< $@ -lc1 -lp2 -pb2 -d23 2>&1) || { echo "lzma_alone:" $$log >&2; exit 1; }
	{ xz --format=lzma -dcqq $@ || echo failed; } | cmp -s - $< || \
	    { echo "$@ does not decode to the kernel" >&2; exit 1; }

as_object := $(CROSS_COMPILE)objcopy -I binary -O elf32-tradbigmips

# Patterns, so that a test can link a stream of its own in any folder. Make would take objects
# that only a pattern names for temporary files, and delete them.
.SECONDARY: $(loader_objects)
%.linked.elf: %.lzma $(mips)/loader.ld $(loader_objects)
	$(call step,LD)
	rm -f $(call image_files,$(@D))
	$(as_object) -S --rename-section .data=.stream,alloc,load,readonly,contents $< $<.o
	$(CROSS_COMPILE)ld -EB -T $(mips)/loader.ld --orphan-handling=error --fatal-warnings \
	    -Map $*.map $(loader_objects) $<.o -o $@

%.bin: %.linked.elf
	$(call step,OBJCOPY)
	$(CROSS_COMPILE)objcopy -O binary $< $@

# objcopy names three symbols after the whole path; the executable must not depend on the folder.
# The page size sets the segment's alignment, and with it the image's offset in the file.
%.elf: %.bin boot/wrap.ld
	$(call step,WRAP)
	old=_binary_$$(printf %s $< | tr -c A-Za-z0-9 _) && $(as_object) $< $<.o \
	    $(foreach s,start end size,--redefine-sym $${old}_$s=_binary_loader_bin_$s) \
	    --rename-section .data=.text,alloc,load,readonly,code,contents
	$(CROSS_COMPILE)ld -EB -T boot/wrap.ld -Ttext=$(kernel_begin) -z max-page-size=0x1000 $<.o -o $@

# ---- The host's programs: the simulated board and the tests

host := $(O)/host
board_objects := $(host)/sim/board.o $(host)/sim/image.o
test_objects := $(patsubst %.cpp,$(host)/%.o,$(wildcard tests/*.cpp))
linux_test_objects := $(host)/tests/linux/linux_test.o $(host)/tests/support.o
host_objects := $(sort $(board_objects) $(test_objects) $(linux_test_objects)) \
    $(host)/sim/run.o $(host)/sim/bench.o
host_programs := $(addprefix $(host)/,run bench test test-linux)
has_header = $(CXX) -E -x c++ -include $1 /dev/null

# It remembers the objects too, so that a test file that is removed leaves the program.
$(host)/toolchain: FORCE
	$(call need,g++,command -v $(CXX))
	$(call need,libunicorn-dev,$(call has_header,unicorn/unicorn.h))
	$(call remember,$(CXX) --version; echo $(host_objects))
need-gtest: $(host)/toolchain
	$(call need,libgtest-dev,$(call has_header,gtest/gtest.h))

$(test_objects) $(linux_test_objects): | need-gtest
$(host_objects): $(host)/%.o: %.cpp Makefile $(host)/toolchain
	$(call step,HOSTCXX)
	$(CXX) -std=c++20 -O2 -g -I. $(warnings) -MMD -MP -c $< -o $@

$(host)/run: $(host)/sim/run.o
$(host)/bench: $(host)/sim/bench.o
$(host)/test: $(test_objects)
$(host)/test-linux: $(linux_test_objects)
$(host)/test $(host)/test-linux: libraries := -lgtest_main -lgtest
$(host_programs): $(board_objects)
	$(call step,HOSTLD)
	$(CXX) $^ $(libraries) -lunicorn -pthread -o $@

run: all $(host)/run
	$(host)/run $(image)

bench: $(call image_files,$(O)/bench) $(host)/bench
	$(call report,$(O)/bench)
	$(host)/bench $(O)/bench

linux_kernel := $(host)/test-linux.kernel
linux_source := /usr/src/linux-source-6.1.tar.xz
$(linux_kernel): tests/linux/build_kernel | $(mips)/toolchain $(host)/toolchain
	$(call need,linux-source-6.1,test -f $(linux_source))
	$(call need,flex,command -v flex)
	$(call need,bison,command -v bison)
	$(call need,bc,command -v bc)
	$(call step,LINUX)
	$< $(linux_source) $@

# The tests call make for their images, so what those share is built first.
test: $(call image_files,$(O)/demo)
test-linux: $(linux_kernel)
test test-linux: %: $(host)/%
	$(host)/$@

check-format:
	$(call need,clang-format,command -v clang-format)
	clang-format --dry-run --Werror \
	    $$(find console decompress include sim tests -name '*.h' -o -name '*.cpp')

# File by file, for O may be a folder that holds the user's files too. Then the folders that are
# left empty, the deepest first.
objects := $(sort $(loader_objects) $(demo_objects) $(host_objects))
made := $(objects) $(objects:.o=.d) $(host_programs) $(host)/toolchain $(linux_kernel) \
    $(addprefix $(mips)/,toolchain loader.ld demo_kernel.bin) \
    $(foreach f,$(O) $(image_folders),$(call image_files,$f) \
        $(addprefix $f/loader.,kernel kernel.new lzma lzma.o map bin.o))
clean:
	rm -f $(made)
	rm -rf $(host)/scratch.??????
	for f in $$(printf '%s\n' $(sort $(dir $(made))) | tac); do rmdir $$f 2>/dev/null || :; done

-include $(objects:.o=.d)
