# configure and configure.win: the Makevars they write. Windows cannot be run
# here, so configure.win runs under a uname that answers as Rtools' shell
# does; what must hold is that both build the same objects with the same
# vendored headers. Needs the checkout (skipped in an installed check).

configure_root <- function() {
  root <- normalizePath(file.path("..", ".."), mustWork = FALSE)
  if (!file.exists(file.path(root, "configure.win")) || !file.exists(file.path(root, "src", "Makevars.in"))) {
    return(NULL)
  }
  root
}

# A copy of what configure reads: the scripts, Makevars.in and the names of
# the sources (empty files: only their names matter).
configure_sandbox <- function(root) {
  dir <- tempfile("configure")
  dir.create(file.path(dir, "src"), recursive = TRUE)
  file.copy(file.path(root, c("configure", "configure.win")), dir)
  file.copy(file.path(root, "src", "Makevars.in"), file.path(dir, "src"))
  for (f in list.files(file.path(root, "src"), pattern = "\\.cpp$")) file.create(file.path(dir, "src", f))
  for (sub in c("re2", "util")) {
    to <- file.path(dir, "src", "vendor", "re2", sub)
    dir.create(to, recursive = TRUE)
    for (f in list.files(file.path(root, "src", "vendor", "re2", sub), pattern = "\\.cc$")) file.create(file.path(to, f))
  }
  dir
}

# Runs `script` in `dir` with extra environment settings; returns the lines
# of the Makevars it wrote.
run_configure <- function(dir, script, env = character(), makevars = "Makevars") {
  out <- system2("sh", script, env = env, stdout = TRUE, stderr = TRUE)
  status <- attr(out, "status")
  if (!is.null(status) && status != 0) stop(paste(c(script, "failed:", out), collapse = "\n"))
  readLines(file.path(dir, "src", makevars))
}

makevars_value <- function(lines, name) {
  line <- grep(paste0("^", name, " *="), lines, value = TRUE)
  strsplit(trimws(sub("^[^=]*=", "", line)), "[[:space:]]+")[[1]]
}

# A shell with uname answering as Rtools' does, and pkg-config calls logged.
windows_path <- function(dir) {
  bin <- file.path(dir, "bin")
  dir.create(bin)
  writeLines(c("#!/bin/sh", "echo MINGW64_NT-10.0-19045"), file.path(bin, "uname"))
  real <- Sys.which("pkg-config")
  writeLines(c("#!/bin/sh", sprintf("echo \"$*\" >> '%s'", file.path(dir, "pkg-config.log")),
               if (nzchar(real)) sprintf("exec '%s' \"$@\"", real) else "exit 1"),
             file.path(bin, "pkg-config"))
  Sys.chmod(file.path(bin, c("uname", "pkg-config")), "755")
  paste0("PATH=", bin, ":", Sys.getenv("PATH"))
}

test_that("configure and configure.win build the same objects against the vendored headers", {
  root <- configure_root()
  if (is.null(root)) skip("not run from a checkout")
  dir <- configure_sandbox(root)
  old <- setwd(dir)
  on.exit(setwd(old), add = TRUE)

  unix <- run_configure(dir, "configure")
  windows <- run_configure(dir, "configure.win", env = windows_path(dir), makevars = "Makevars.win")

  sources <- sub("\\.cpp$", ".o", list.files(file.path(root, "src"), pattern = "\\.cpp$"))
  for (makevars in list(unix, windows)) {
    objects <- makevars_value(makevars, "OBJECTS")
    expect_true(all(sources %in% objects))
    expect_true("-Ivendor/rapidjson" %in% makevars_value(makevars, "PKG_CPPFLAGS"))
    expect_false(any(grepl("@", makevars)), info = "every placeholder is filled")
  }
  expect_identical(makevars_value(unix, "OBJECTS"), makevars_value(windows, "OBJECTS"))
  # Rtools' libraries are static: pkg-config is asked for what they link.
  if (file.exists(file.path(dir, "pkg-config.log"))) {
    expect_true(all(grepl("--static", grep("--libs", readLines(file.path(dir, "pkg-config.log")), value = TRUE))))
  }
})

test_that("TARNWICK_RE2=bundled builds the vendored RE2 on both systems", {
  root <- configure_root()
  if (is.null(root)) skip("not run from a checkout")
  dir <- configure_sandbox(root)
  old <- setwd(dir)
  on.exit(setwd(old), add = TRUE)

  unix <- run_configure(dir, "configure", env = "TARNWICK_RE2=bundled")
  windows <- run_configure(dir, "configure.win", env = c("TARNWICK_RE2=bundled", windows_path(dir)),
                           makevars = "Makevars.win")
  re2 <- c(file.path("vendor/re2/re2", sub("\\.cc$", ".o", list.files(file.path(root, "src/vendor/re2/re2"), pattern = "\\.cc$"))),
           file.path("vendor/re2/util", sub("\\.cc$", ".o", list.files(file.path(root, "src/vendor/re2/util"), pattern = "\\.cc$"))))
  expect_true("vendor/re2/re2/re2.o" %in% re2)
  for (makevars in list(unix, windows)) {
    expect_true(all(re2 %in% makevars_value(makevars, "OBJECTS")))
    expect_true("-Ivendor/re2" %in% makevars_value(makevars, "PKG_CPPFLAGS"))
    expect_false("-lre2" %in% makevars_value(makevars, "PKG_LIBS"))
  }
  expect_identical(makevars_value(unix, "OBJECTS"), makevars_value(windows, "OBJECTS"))
})
