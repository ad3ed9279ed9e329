# Every target sets up what is missing first (tools/setup.sh): R, Rcpp,
# testthat, the rapidjson headers and the package itself, installed into .lib
# inside the checkout.
R_LIB := $(CURDIR)/.lib
export R_LIBS := $(R_LIB)
SETUP := bash tools/setup.sh

DOC ?= inst/extdata/person.json
SCHEMA ?= inst/extdata/person.schema.json
FUZZ_SECONDS ?= 600

.PHONY: setup run verdict test strict check bench fuzz fuzz-smoke sanitize tsan differential differential-patterns clean

setup:
	@$(SETUP)

run: setup
	@$(MAKE) --no-print-directory --silent verdict DOC="$(DOC)" SCHEMA="$(SCHEMA)"

# A document that is not valid is no failure of make: the script prints the
# verdict and "not valid" and exits 1, which make is told to expect ("-"),
# without the "Error 1 (ignored)" note (--silent, in this make only, so that
# the build's own progress still shows).
verdict:
	-@Rscript tools/run.R "$(DOC)" "$(SCHEMA)"

test: setup
	@Rscript tools/run-tests.R

strict:
	@bash tools/strict.sh

check: setup
	@bash tools/check.sh

bench: setup
	@bash bench/run.sh
	@bash bench/events.sh
	@bash bench/pattern_speed.sh
	@bash bench/engine_targets.sh
	@bash bench/errors.sh
	@bash bench/later_drafts.sh
	@bash bench/formats.sh

fuzz:
	@bash fuzz/run.sh $(FUZZ_SECONDS)

fuzz-smoke:
	@bash fuzz/run.sh 60

sanitize:
	@bash tools/sanitize.sh

tsan:
	@bash tools/tsan.sh

differential: setup
	@bash differential/run.sh

differential-patterns:
	@bash differential/patterns/run.sh

clean:
	@./cleanup; rm -rf .lib .build tarnwick_*.tar.gz tarnwick.Rcheck
