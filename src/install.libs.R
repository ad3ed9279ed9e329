# Installs the shared object as R's own step does, then removes what the
# build left in src/ (the objects, the shared object, the Makevars that
# configure wrote), so that an install from a checkout leaves the tree as it
# was. R sources this file in src/ after the build, with R_PACKAGE_DIR,
# R_ARCH and SHLIB_EXT set.
files <- Sys.glob(paste0("*", SHLIB_EXT))
dest <- file.path(R_PACKAGE_DIR, paste0("libs", R_ARCH))
dir.create(dest, recursive = TRUE, showWarnings = FALSE)
if (!all(file.copy(files, dest, overwrite = TRUE)))
  stop("could not copy the shared object into ", dest)
if (.Platform$OS.type != "windows") Sys.chmod(file.path(dest, files), "755")
if (file.exists("symbols.rds")) file.copy("symbols.rds", dest, overwrite = TRUE)
unlink(c(files, Sys.glob("*.o"), Sys.glob("vendor/re2/*/*.o"), "symbols.rds", "Makevars", "Makevars.win"))
