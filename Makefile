# make run: install what is missing, build (Release) and start the application.
# make test: install what is missing, build with ASan+UBSan, start the test environment and run every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
CMAKE_FLAGS := -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(HOME)/.cache/vimbokelve-ccache
# Paths below the checkout are hashed relative to it, so clones in other folders share the cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

# The test build keeps line tables only: sanitizer reports still name file and line, and the build is lighter.
# Benchmarks are built and run in Release (make bench), not in the test build.
TEST_BUILD_FLAGS := -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DVK_BUILD_BENCH=OFF

# make fuzz: build the libFuzzer targets (ASan+UBSan) and run each for FUZZ_SECONDS; not part of make test.
FUZZ_SECONDS ?= 25

.PHONY: deps build-release build-test run test bench gallery fuzz clean

deps:
	@bash scripts/install-deps.sh

build-release: deps
	cmake -S . -B build/release $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF -DVK_BUILD_BENCH=OFF
	cmake --build build/release -j $(JOBS) --target vimbokelve

build-test: deps
	cmake -S . -B build/test $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON -DVK_SHARED_LIBS=ON $(TEST_BUILD_FLAGS)
	cmake --build build/test -j $(JOBS)

run: build-release
	bash scripts/run-app.sh build/release/src/app/vimbokelve

test: build-test
	bash scripts/run-tests.sh build/test

# make gallery: pictures of every screen, light and dark, into build/gallery/*.png.
gallery: deps
	cmake -S . -B build/test $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON -DVK_SHARED_LIBS=ON $(TEST_BUILD_FLAGS)
	cmake --build build/test -j $(JOBS) --target vk_gallery
	bash scripts/run-gallery.sh build/test/gallery/vk_gallery build/gallery

bench: deps
	cmake -S . -B build/bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF
	cmake --build build/bench -j $(JOBS)
	bash scripts/run-bench.sh build/bench

fuzz: deps
	cmake -S . -B build/fuzz $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_SANITIZE=ON -DVK_BUILD_FUZZ=ON \
	  -DVK_BUILD_TESTS=OFF -DVK_BUILD_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target fuzz_all
	bash scripts/run-fuzz.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
