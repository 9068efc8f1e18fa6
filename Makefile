# make run   - install what is missing, build (Release) and start the application
# make test  - install, build and run every test with ctest under Xvfb
# make bench - build and run the benchmarks
# make asan  - build and run every test with AddressSanitizer, LeakSanitizer and UBSan (folder build-asan)
# make fuzz  - build the libFuzzer targets with clang (folder build-fuzz) and run each for FUZZ_SECONDS
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
XVFB = xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +render -noreset"

.PHONY: all deps configure build run test bench asan fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory

run: build
	@if [ -n "$$DISPLAY" ] && xdpyinfo >/dev/null 2>&1; then \
		$(BUILD_DIR)/src/vantrel; \
	else \
		echo "No display available: starting the application under xvfb-run."; \
		$(XVFB) $(BUILD_DIR)/src/vantrel; \
	fi

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@scripts/install-deps --bench
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@# Only the benchmark programs: their folders of generated sources share the prefix.
	@for b in $(BUILD_DIR)/bench/bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then $(XVFB) "$$b" || exit 1; fi; \
	done

# AddressSanitizer and UBSan build of the whole suite, in a build folder of its own.
ASAN_DIR ?= build-asan
ASAN_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
asan: deps
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)" -DVT_TEST_TIMEOUT=3600 >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) -- --no-print-directory
	@cc -shared -fPIC -o $(ASAN_DIR)/keep-modules.so scripts/keep-modules.c
	@# Sanitized code runs several times slower: a test function gets 30 minutes, not Qt's 5,
	@# and an area an hour.
	@cd $(ASAN_DIR) && LD_PRELOAD=$(CURDIR)/$(ASAN_DIR)/keep-modules.so QTEST_FUNCTION_TIMEOUT=1800000 \
		ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# libFuzzer targets of fuzz/ built with clang, ASan and UBSan; each runs FUZZ_SECONDS on
# its seed corpus (fuzz/corpus/<target>) and dictionary (fuzz/dict/<target>.dict, where there is
# one), growing a working corpus in the build folder.
# Leaks are left to make asan: Qt's caches filled during the first inputs would show as leaks.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= document svgpath svgfile dxf replies preset config advanceconfig plainxml picture
fuzz:
	@scripts/install-deps --fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_FUZZ=ON \
		-DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers -- --no-print-directory
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZ_DIR)/corpus/$$t || exit 1; \
		echo "fuzz_$$t: $(FUZZ_SECONDS) s"; \
		ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(FUZZ_DIR)/fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 \
			-print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/fuzz_$$t- \
			$$(test -f fuzz/dict/$$t.dict && echo -dict=fuzz/dict/$$t.dict) \
			$(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

clean:
	@rm -rf $(BUILD_DIR)
