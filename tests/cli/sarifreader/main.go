// Reads a SARIF log from standard input with a published SARIF object model
// (strictly: a property the model does not know is an error) and prints one
// line per result, "URI:LINE:COLUMN:LEVEL:RULE", then one per notification,
// "notification:URI:LEVEL", and the run's column kind.
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"io"
	"os"

	"github.com/haya14busa/go-sarif/sarif"
)

func main() {
	data, err := io.ReadAll(os.Stdin)
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(2)
	}
	decoder := json.NewDecoder(bytes.NewReader(data))
	decoder.DisallowUnknownFields()
	var log sarif.Sarif
	if err := decoder.Decode(&log); err != nil {
		fmt.Fprintln(os.Stderr, "not a SARIF log:", err)
		os.Exit(1)
	}
	if log.Version != "2.1.0" || len(log.Runs) != 1 {
		fmt.Fprintln(os.Stderr, "expected one run of SARIF 2.1.0")
		os.Exit(1)
	}
	run := log.Runs[0]
	if run.ColumnKind != nil {
		fmt.Printf("columnKind:%s\n", *run.ColumnKind)
	}
	for _, result := range run.Results {
		location := result.Locations[0].PhysicalLocation
		var line, column int64
		if location.Region != nil {
			if location.Region.StartLine != nil {
				line = *location.Region.StartLine
			}
			if location.Region.StartColumn != nil {
				column = *location.Region.StartColumn
			}
		}
		level := ""
		if result.Level != nil {
			level = string(*result.Level)
		}
		fmt.Printf("%s:%d:%d:%s:%s\n", *location.ArtifactLocation.URI, line, column, level, *result.RuleID)
	}
	for _, invocation := range run.Invocations {
		for _, notification := range invocation.ToolExecutionNotifications {
			fmt.Printf("notification:%s:%s\n", *notification.Locations[0].PhysicalLocation.ArtifactLocation.URI,
				*notification.Level)
		}
	}
}
