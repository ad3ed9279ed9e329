# Each function hands its two arguments unchanged to the compiled routine of
# the same name, document source first. The routines are looked up by name,
# not registered.

validate_json_with_schema <- function(json, schema) {
  .Call("tarnwick_validate_json_with_schema", json, schema, PACKAGE = "tarnwick")
}

validate_json_with_schemafile <- function(json, schemafile) {
  .Call("tarnwick_validate_json_with_schemafile", json, schemafile, PACKAGE = "tarnwick")
}

validate_jsonfile_with_schema <- function(jsonfile, schema) {
  .Call("tarnwick_validate_jsonfile_with_schema", jsonfile, schema, PACKAGE = "tarnwick")
}

validate_jsonfile_with_schemafile <- function(jsonfile, schemafile) {
  .Call("tarnwick_validate_jsonfile_with_schemafile", jsonfile, schemafile, PACKAGE = "tarnwick")
}
