# Two commands do everything on a fresh machine:
#   make demo   build in Release and run the whole workflow on the example cells
#   make test   install what the tests need (tools/deps), build and pass every
#               test (also under ASan and UBSan)
# and one puts the programs, their manual pages and the Python package
# plystak under a prefix:
#   make install [PREFIX=~/.local]
# PYTHON=OFF builds and installs the programs alone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
PYTHON ?= ON

.PHONY: all demo demo-deps install test deps test-release test-sanitize test-tsan bench clean

all:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSUITE_WERROR=OFF -DSUITE_TESTS=OFF -DSUITE_PYTHON=$(PYTHON) $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

demo: demo-deps all
	./examples/demo build

demo-deps:
	./tools/deps --demo

install: all
	cmake --install build --prefix $(PREFIX)
	@if [ "$(PYTHON)" = ON ]; then echo "the Python package plystak is in $$(/usr/bin/python3 python/site_dir.py $(PREFIX))"; fi

test: test-release test-sanitize test-tsan

deps:
	./tools/deps --test

test-release: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON -DSUITE_PYTHON=ON $(CMAKE_FLAGS)
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSUITE_WERROR=ON -DSUITE_SANITIZE=ON -DSUITE_PYTHON=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The threaded paths under ThreadSanitizer: the record chunks and the long
# tables of the stacking steps, the contact searches of shiftscan, the pairs
# of a latticefit batch.
test-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_WERROR=ON -DSUITE_TSAN=ON $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target chunks_test stack_stacking_test shiftscan_pair_search_test latticefit
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j $(JOBS) -R '^(chunks\.|stack\.LongTables|shiftscan\.PairSearch\.|latticefit\.batch\.)'

bench:
	./tools/deps --bench
	./bench/run

clean:
	rm -rf build build-test build-asan build-tsan build-bench demo
